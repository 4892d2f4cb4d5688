import type { HostKit } from "../platform/bridge";

// A bridge whose post records each message and answers as the program does: a piece of a long
// call with null, its last piece and a whole call with `answer` of the joined call's text.
export function recordingHost(answer: (message: { cmd: string; args: Record<string, unknown> }) => unknown = () => "done") {
  const posted: string[] = [];
  let joined = "";
  const host: HostKit = {
    invoke: async () => {
      throw "invoke is not used where post is";
    },
    post: async (message: string) => {
      posted.push(message);
      const piece = /^piece (\{[^\n]*\})\n/.exec(message);
      if (!piece) return answer(JSON.parse(message));
      joined += message.slice(piece[0].length);
      if (!(JSON.parse(piece[1]!) as { last: boolean }).last) return null;
      const text = joined;
      joined = "";
      return answer(JSON.parse(text));
    },
    channel: () => 1,
    listen: async () => 1,
    unlisten: async () => {},
  };
  return { host, posted };
}
