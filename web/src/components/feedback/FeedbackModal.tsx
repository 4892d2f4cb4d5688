import { ImagePlus, Loader2, MessageSquare, X } from "lucide-react";
import { useLayoutEffect, useState } from "react";
import { bytesToBase64 } from "../../platform/base64";
import { openDialog } from "../../platform/dialog";
import { readFile } from "../../platform/fs";
import { ATTACHMENT_MAX_BYTES, DETAILS_MAX, FEEDBACK_TYPES, SUBJECT_MAX, submitFeedback } from "../../services/feedbackService";
import { useEditorStore } from "../../stores/editorStore";
import { useToastStore } from "../../stores/toastStore";
import { withDialogCursor } from "../../utils/dialogCursor";
import { Button } from "../ui/Button";
import { Input, Textarea } from "../ui/Input";
import { Modal } from "../ui/Modal";
import { Select } from "../ui/Select";
import { errorMessage } from "../../platform/errors";
import { useAuthStore } from "../../stores/authStore";

const IMAGE_TYPES: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  bmp: "image/bmp",
};

export interface Attachment {
  dataUri: string;
  name: string;
}

const chooseImage = withDialogCursor(() =>
  openDialog({ title: "Attach a screenshot", multiple: false, filters: [{ name: "Images", extensions: Object.keys(IMAGE_TYPES) }] }),
);

/** Reads a chosen image as a data URI; null with a reason when it cannot be attached. */
export async function readAttachment(path: string): Promise<Attachment | { error: string }> {
  const name = path.split(/[\\/]/).pop() ?? "";
  const extension = name.includes(".") ? name.split(".").pop()!.toLowerCase() : "";
  const mediaType = IMAGE_TYPES[extension];
  if (!mediaType) return { error: "Only images can be attached" };
  const bytes = await readFile(path);
  if (bytes.length > ATTACHMENT_MAX_BYTES) return { error: "File too large (5 MB max)" };
  return { dataUri: `data:${mediaType};base64,${bytesToBase64(bytes)}`, name };
}

export function FeedbackModal({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  const [type, setType] = useState("");
  const [subject, setSubject] = useState("");
  const [details, setDetails] = useState("");
  const [attachment, setAttachment] = useState<Attachment | null>(null);
  const [sending, setSending] = useState(false);

  // Cleared before the dialog is first painted, so nothing typed into it is wiped.
  useLayoutEffect(() => {
    if (!isOpen) return;
    setType("");
    setSubject("");
    setDetails("");
    setAttachment(null);
    setSending(false);
  }, [isOpen]);

  const toast = useToastStore.getState().addToast;
  const canSubmit = type !== "" && subject.trim() !== "" && !sending;

  const attach = async () => {
    try {
      const path = await chooseImage();
      if (typeof path !== "string") return;
      const read = await readAttachment(path);
      if ("error" in read) toast(read.error, "error");
      else setAttachment(read);
    } catch (error) {
      toast(`Could not attach the file: ${errorMessage(error)}`, "error");
    }
  };

  const submit = async () => {
    if (!canSubmit) return;
    setSending(true);
    const view = useEditorStore.getState().activeView;
    const result = await submitFeedback({
      type,
      subject: subject.trim(),
      body: details.trim(),
      page: view || null,
      attachment: attachment?.dataUri ?? null,
      attachment_filename: attachment?.name ?? null,
    }, useAuthStore.getState());
    setSending(false);
    if (result.ok) {
      toast("Feedback sent — thank you!", "success");
      onClose();
    } else toast(`Failed to send feedback: ${result.error}`, "error");
  };

  return (
    <Modal isOpen={isOpen} onClose={onClose} dismissOnBackdropClick={false} maxWidth="32rem" labelledBy="feedback-title">
      <div className="ui-dialog-body feedback-modal" role="dialog" aria-label="Send Feedback">
        <div className="feedback-head">
          <MessageSquare size={20} />
          <div>
            <h2 id="feedback-title" className="ui-dialog-title">Send Feedback</h2>
            <p className="ui-dialog-message">Bug reports, feature ideas, or just a kind word.</p>
          </div>
        </div>
        <label className="field-label">
          What kind of feedback?
          <Select value={type} aria-label="What kind of feedback?" onChange={(e) => setType(e.target.value)}>
            <option value="" />
            {FEEDBACK_TYPES.map((t) => (
              <option key={t.value} value={t.value}>
                {t.label}
              </option>
            ))}
          </Select>
        </label>
        <label className="field-label">
          Subject
          <Input value={subject} placeholder="Brief summary" maxLength={SUBJECT_MAX} onChange={(e) => setSubject(e.target.value)} />
        </label>
        <label className="field-label">
          <span>
            Details <span className="muted">(optional)</span>
          </span>
          <Textarea
            value={details}
            rows={5}
            style={{ resize: "none" }}
            placeholder="Tell us more..."
            maxLength={DETAILS_MAX}
            onChange={(e) => setDetails(e.target.value)}
          />
        </label>
        {attachment ? (
          <div className="feedback-attachment">
            <img src={attachment.dataUri} alt="" width={40} height={40} style={{ objectFit: "cover" }} />
            <span>{attachment.name}</span>
            <Button variant="icon" title="Remove attachment" aria-label="Remove attachment" onClick={() => setAttachment(null)}>
              <X size={14} />
            </Button>
          </div>
        ) : (
          <Button variant="link" onClick={() => void attach()}>
            <ImagePlus size={14} /> Attach a screenshot
          </Button>
        )}
        <div className="ui-dialog-buttons">
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" disabled={!canSubmit} onClick={() => void submit()}>
            {sending ? (
              <>
                <Loader2 size={14} className="spin" /> Sending...
              </>
            ) : (
              "Submit"
            )}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
