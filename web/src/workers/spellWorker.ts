// The spell checker in its own thread, over the en-US dictionary shipped with the page.
import aff from "dictionary-en/index.aff?raw";
import dic from "dictionary-en/index.dic?raw";
import { createSpellHandler, type SpellAnswer, type SpellRequest } from "./spellProtocol";

const scope = self as unknown as { onmessage: ((event: MessageEvent<SpellRequest>) => void) | null; postMessage(answer: SpellAnswer): void };

const handle = createSpellHandler(() => ({ aff, dic }), (answer) => scope.postMessage(answer));
scope.onmessage = (event) => void handle(event.data);
