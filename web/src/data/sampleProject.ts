// The ready-made manuscript a new user can open to try every feature at once.

export interface SampleScene {
  title: string;
  text: string;
}

export interface SampleChapter {
  title: string;
  scenes: SampleScene[];
}

export interface SampleManuscript {
  title: string;
  chapters: SampleChapter[];
}

const paragraphs = (...p: string[]) => p.join("\n\n");

export const SAMPLE_PROJECT: SampleManuscript = {
  title: "The Cartographer's Compass",
  chapters: [
    {
      title: "The Map Room",
      scenes: [
        {
          title: "Opening",
          text: paragraphs(
            "The Map Room smelled of cedar and lamp oil when Elara Voss let herself in, an hour before the guild bells. Rain ticked against the tall windows, and the long tables lay buried under charts of the coast.",
            "She had come for one thing. On the lowest shelf, behind a roll of soundings from the Sellen Strait, sat the brass compass her father had left to the guild the winter he drowned.",
            "\"You are early,\" said Tobias Wren from the doorway. The old cartographer carried a candle and the patience of a man who had waited for her all night.",
            "\"I couldn't sleep.\" Elara lifted the compass into the light. Its needle trembled, then settled, pointing not north but east, toward the sea door.",
            "\"It has done that for eleven years,\" Tobias said. \"Every instrument maker in Port Averil has opened it. None of them found a fault.\"",
            "\"Then it isn't broken.\"",
            "He set the candle down beside her and studied the needle as if it might speak. \"Your father used to say that north is a promise, not a direction.\"",
            "Elara turned the compass over. On the back, worn almost smooth, someone had scratched a line of numbers and a small drawing of a key. She had never noticed it before; she was sure it had not been there when she was a child.",
            "\"Where does the ferry to Kestrel Hill leave?\" she asked.",
            "Tobias was quiet for a long moment. Outside, the first bell rang over the harbour, and the gulls rose from the slate roofs all at once. \"From the east pier,\" he said at last. \"At dawn. I will wake Mato.\"",
          ),
        },
      ],
    },
    {
      title: "The Crossing",
      scenes: [
        {
          title: "Departure",
          text: paragraphs(
            "Mato's ferry was a broad, tarred boat with a patched red sail, and it smelled of fish and wet rope. Elara sat in the bow with the compass in her lap while Tobias argued with the ferryman about the price.",
            "\"Two silver for the crossing,\" Mato said. \"Three if the fog comes down. Four if you make me sail it blind.\"",
            "\"You have sailed it blind for thirty years,\" Tobias said.",
            "\"And I charge for every one of them.\"",
            "They left the east pier as the sky turned the colour of pewter. Port Averil shrank behind them, its warehouses and chimneys folding into a grey line, and then the Sellen Strait opened wide and cold ahead. A cormorant followed them for a while, then gave up.",
            "Elara watched the needle. It held steady on the eastern shore, where the low green shape of Kestrel Hill rose from the water.",
            "\"Your compass likes my course,\" Mato said, leaning on the tiller.",
            "\"It isn't following your course. You're following it.\"",
            "The ferryman laughed, but he did not change direction.",
            "Halfway across, the fog arrived all at once, as if someone had drawn a curtain over the world. The sail went slack. Water slapped against the hull, and somewhere to the south a bell buoy tolled, slow and uneven.",
            "Tobias pulled his coat tighter. \"This is where your father's boat went down,\" he said quietly. \"Near the buoy. They never found the wreck.\"",
            "Elara did not answer. The needle had begun to swing, a slow arc from east to south and back again, as if it were searching for something beneath the grey water. Her hands were cold, but the brass was warm, warmer than it had any right to be.",
            "\"Hold your course,\" she told Mato. \"Whatever it does, hold your course. North is a promise. We'll keep it when we land.\"",
          ),
        },
      ],
    },
    {
      title: "The Archive",
      scenes: [
        {
          title: "Discovery",
          text: paragraphs(
            "The Archive of Kestrel Hill stood at the top of a path cut into the rock, a square stone building with narrow windows and a door studded with iron. Moss grew in the cracks of its steps. By the time Elara reached it, the fog had lifted and the strait lay silver below.",
            "Ines Calder met them at the door. She was younger than Elara had expected, with ink on her fingers and a ring of keys at her belt that chimed when she moved.",
            "\"Tobias Wren,\" she said. \"I thought you had sworn never to cross the strait again.\"",
            "\"I swore a great many things,\" Tobias said. \"This is Elara Voss. Her father was Aldric Voss.\"",
            "Something changed in the archivist's face. She looked at the compass in Elara's hands, then at the numbers scratched on its back, and stepped aside to let them in.",
            "Inside, the air was dry and still. Shelves climbed to the ceiling, crowded with ledgers, boxed letters and rolled charts tied with faded ribbon. A single lamp burned on a reading desk at the far end of the hall.",
            "\"The numbers are a shelf mark,\" Ines said, leading them between the stacks. \"The old kind, from before the fire. Row, case, shelf, box. Your father came here the autumn before he died. He asked me to keep something for whoever came with that compass.\"",
            "\"Why didn't you send it to the guild?\" Elara asked.",
            "\"Because he told me not to. He said the right person would find the way by themselves.\"",
            "The box was small and made of cedar, and when Ines set it on the reading desk Elara caught the same smell that had filled the Map Room that morning. Inside lay a folded chart, a brass key no longer than her finger, and a letter sealed with blue wax.",
            "The chart showed the Sellen Strait as she had never seen it drawn. Every rock and current was there, and the bell buoy, and beside the buoy a small cross in red ink with a bearing written beneath it: east by south, forty fathoms.",
            "Elara held the compass over the chart. The needle swung once, slowly, and stopped on the red cross. Tobias let out a breath he seemed to have been holding for eleven years.",
            "\"He didn't drown by accident,\" Ines said softly. \"He went looking for something out there, and he wanted someone to finish the search.\" Elara broke the blue seal with her thumb. The first line of the letter was in her father's hand, and it said only: north is a promise. Keep it for me.",
          ),
        },
      ],
    },
  ],
};

/** The sample as one Markdown text: a level-1 heading per chapter, a level-2 heading per titled scene. */
export function sampleMarkdown(sample: SampleManuscript = SAMPLE_PROJECT): string {
  let out = "";
  for (const chapter of sample.chapters) {
    out += `# ${chapter.title}\n\n`;
    for (const scene of chapter.scenes) {
      if (scene.title) out += `## ${scene.title}\n\n`;
      out += `${scene.text}\n\n`;
    }
  }
  return out;
}
