// The cover PNG encoding in threads of its own: each request is one band of rows to deflate.
import { type DeflatedBand, type PngBand, deflateBand } from "../services/marketing/pngEncoder";

export interface CoverPngRequest {
  id: number;
  band: PngBand;
}

export type CoverPngAnswer = { id: number; band: DeflatedBand } | { id: number; error: string };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<CoverPngRequest>) => void) | null;
  postMessage(answer: CoverPngAnswer, transfer?: Transferable[]): void;
};

scope.onmessage = ({ data }) => {
  try {
    const band = deflateBand(data.band);
    scope.postMessage({ id: data.id, band }, [band.bytes.buffer]);
  } catch (error) {
    scope.postMessage({ id: data.id, error: String(error) });
  }
};
