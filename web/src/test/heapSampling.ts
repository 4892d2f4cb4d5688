// The bytes the code allocates, sampled by V8's heap profiler with the objects already collected
// counted too: a count of what a step leaves to the collector, never a time.
import { Session } from "node:inspector/promises";

interface ProfileNode {
  callFrame: { functionName: string; url: string };
  selfSize: number;
  children: ProfileNode[];
}

// The frame below which the samples are counted.
function measuredStep(run: () => void): void {
  run();
}

/** What `run` allocated, in bytes (sampled every 128 bytes on average). */
export async function bytesAllocated(run: () => void): Promise<number> {
  const session = new Session();
  session.connect();
  try {
    await session.post("HeapProfiler.enable");
    await session.post("HeapProfiler.startSampling", { samplingInterval: 128, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true } as never);
    measuredStep(run);
    const { profile } = (await session.post("HeapProfiler.stopSampling")) as unknown as { profile: { head: ProfileNode } };
    let bytes = 0;
    const walk = (node: ProfileNode, inside: boolean) => {
      const here = inside || node.callFrame.functionName === "measuredStep";
      if (here) bytes += node.selfSize;
      for (const child of node.children) walk(child, here);
    };
    walk(profile.head, false);
    return bytes;
  } finally {
    session.disconnect();
  }
}
