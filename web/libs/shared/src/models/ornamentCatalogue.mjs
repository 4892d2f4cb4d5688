// The catalogue of built-in artwork ornaments, expanded from a compact table of sets.
// Plain JavaScript so that the artwork generator (web/scripts/gen-ornaments.mjs, run by Node
// at build time) and the application read the very same table.

// One row per set: name, entries, category, also "miscellaneous", genres, preview character,
// artwork motif, motif words, further categories given to the set's first entries.
// Further categories: [category, count, offset]; entries offset .. offset+count-1 carry it.
const ROWS = [
  // classic
  ["comedy", 46, "classic", true, [], "\u273F", "mask", "theatre mask comedy drama smile stage"],
  ["comedy-1", 16, "classic", true, [], "\u273F", "mask", "theatre mask comedy laugh stage"],
  ["comedy-2", 15, "classic", true, [], "\u273F", "mask", "theatre mask comedy jester stage"],
  ["comedy-3", 15, "classic", true, [], "\u273F", "mask", "theatre mask comedy grin stage"],
  ["comedy-4", 15, "classic", true, [], "\u273F", "mask", "theatre mask comedy cheer stage"],
  ["mystery", 60, "classic", true, ["mystery", "thriller"], "\u25C6", "key", "key magnifier clue lock detective secret"],
  ["thriller", 49, "classic", true, ["thriller"], "\u25C6", "dagger", "dagger blade suspense danger shadow"],
  ["urns", 56, "classic", true, ["historical"], "\u25C6", "urn", "urn vase amphora vessel antique classical"],
  // nature
  ["landscaping", 59, "nature", false, [], "\u2740", "tree", "tree shrub hedge garden park", [["botanical", 59, 0]]],
  ["nature", 47, "nature", false, [], "\u2740", "leafy", "leaves branch vine wild outdoors", [["botanical", 47, 0]]],
  ["weather", 61, "nature", true, [], "\u2740", "weather", "cloud rain sun sky storm", [["celestial", 10, 0], ["nautical", 1, 0]]],
  // botanical
  ["farming", 32, "botanical", false, [], "\u2740", "wheat", "wheat grain harvest field farm"],
  ["flowers", 58, "botanical", false, [], "\u2740", "flower", "flower petal bloom blossom floral"],
  ["gardening", 51, "botanical", false, [], "\u2740", "leafy", "leaves sprout garden vine growth"],
  // flourishes
  ["arabesques", 57, "flourishes", false, [], "\u2767", "scroll", "arabesque scrollwork curl interlace acanthus_leaf", [["botanical", 30, 0], ["geometric", 13, 0]]],
  ["arabesques-1", 16, "flourishes", true, [], "\u2767", "scroll", "arabesque scrollwork curl interlace"],
  ["arabesques-2", 16, "flourishes", true, [], "\u2767", "scroll", "arabesque scrollwork curl swirl"],
  ["arabesques-3", 16, "flourishes", true, [], "\u2767", "scroll", "arabesque scrollwork curl ornate"],
  ["arabesques-4", 16, "flourishes", true, [], "\u2767", "scroll", "arabesque scrollwork curl filigree"],
  ["centerpieces", 62, "flourishes", false, [], "\u2766", "centerpiece", "centerpiece scrollwork ornate fleur_de_lis medallion", [["heraldic", 40, 0], ["geometric", 25, 0], ["botanical", 15, 25]]],
  ["centerpieces-1", 17, "flourishes", true, [], "\u2766", "centerpiece", "centerpiece scrollwork ornate medallion"],
  ["centerpieces-2", 16, "flourishes", true, [], "\u2766", "centerpiece", "centerpiece scrollwork ornate crest"],
  ["centerpieces-3", 18, "flourishes", true, [], "\u2766", "centerpiece", "centerpiece scrollwork ornate cartouche"],
  ["centerpieces-4", 16, "flourishes", true, [], "\u2766", "centerpiece", "centerpiece scrollwork ornate motif"],
  ["finials", 61, "flourishes", false, [], "\u2318", "finial", "finial spire tip terminal fleur_de_lis", [["heraldic", 40, 0], ["geometric", 20, 0], ["celestial", 6, 20]]],
  ["flourishes", 48, "flourishes", false, [], "\u2767", "flourish", "flourish swash curl calligraphic swirl"],
  ["flourishes-1", 16, "flourishes", true, [], "\u2767", "flourish", "flourish swash curl calligraphic"],
  ["paraphs", 54, "flourishes", false, [], "\u2767", "flourish", "paraph signature swash pen calligraphic"],
  ["swirls_and_scrollworks", 70, "flourishes", false, [], "\u2767", "scroll", "swirl scrollwork spiral curl ornate"],
  ["tailpieces", 63, "flourishes", false, [], "\u2767", "leafy", "tailpiece vignette leaves oak_leaf acanthus_leaf", [["botanical", 30, 0], ["heraldic", 20, 0]]],
  // geometric
  ["lunettes", 60, "geometric", false, [], "\u263D", "lunette", "lunette crescent arch half_moon"],
  ["quatrefoils", 62, "geometric", false, [], "\u2724", "rosette4", "quatrefoil lobe gothic tracery four"],
  ["rosettes", 63, "geometric", false, [], "\u273F", "rosette", "rosette radial petal medallion wheel", [["heraldic", 30, 0], ["botanical", 26, 0]]],
  ["rosettes-1", 16, "geometric", true, [], "\u273F", "rosette", "rosette radial petal medallion"],
  // typographic
  ["interpuncts", 41, "typographic", false, [], "\u00B7", "dots", "interpunct dot point separator punctuation"],
  // dividers
  ["dividers", 66, "dividers", false, [], "\u2500", "rule", "rule line separator border bar", [["celtic", 1, 0]]],
  ["dividers-1", 16, "dividers", true, [], "\u2500", "rule", "rule line separator border"],
  ["dividers-2", 16, "dividers", true, [], "\u2500", "rule", "rule line separator band"],
  ["dividers-3", 19, "dividers", true, [], "\u2500", "rule", "rule line separator stripe"],
  ["dividers-4", 18, "dividers", true, [], "\u2500", "rule", "rule line separator edge"],
  // celestial
  ["celestials", 32, "celestial", false, ["fantasy"], "\u2726", "star", "star moon sun sky cosmic"],
  ["celestials-1", 16, "celestial", true, ["fantasy"], "\u2726", "star", "star moon sky cosmic"],
  ["celestials-2", 16, "celestial", true, ["fantasy"], "\u2726", "star", "star sun sky radiant"],
  ["celestials-3", 16, "celestial", true, ["fantasy"], "\u2726", "star", "star comet sky night"],
  ["celestials-4", 14, "celestial", true, ["fantasy"], "\u2726", "star", "star planet sky orbit"],
  // corners
  ["cornerpieces", 72, "corners", false, [], "\u2518", "corner", "corner angle bracket scrollwork border", [["flourishes", 14, 0]]],
  ["cornerpieces-1", 16, "corners", true, [], "\u2518", "corner", "corner angle bracket frame"],
  ["cornerpieces-2", 16, "corners", true, [], "\u2518", "corner", "corner angle bracket edge"],
  ["cornerpieces-3", 16, "corners", true, [], "\u2518", "corner", "corner angle bracket trim"],
  ["cornerpieces-4", 16, "corners", true, [], "\u2518", "corner", "corner angle bracket mitre"],
  // animals
  ["bears", 63, "animals", false, [], "\u25C6", "bear", "bear cub grizzly paw wildlife"],
  ["bears-1", 17, "animals", true, [], "\u25C6", "bear", "bear cub paw wildlife"],
  ["bears-2", 16, "animals", true, [], "\u25C6", "bear", "bear grizzly paw wildlife"],
  ["bears-3", 16, "animals", true, [], "\u25C6", "bear", "bear teddy paw wildlife"],
  ["bears-4", 15, "animals", true, [], "\u25C6", "bear", "bear polar paw wildlife"],
  ["birds", 56, "animals", false, [], "\u25C6", "bird", "bird wing feather flight songbird"],
  ["birds-1", 16, "animals", true, [], "\u25C6", "bird", "bird wing feather flight"],
  ["birds-2", 17, "animals", true, [], "\u25C6", "bird", "bird wing feather sparrow"],
  ["birds-3", 16, "animals", true, [], "\u25C6", "bird", "bird wing feather swallow"],
  ["birds-4", 16, "animals", true, [], "\u25C6", "bird", "bird wing feather dove"],
  ["cats", 53, "animals", false, [], "\u25C6", "cat", "cat kitten feline whiskers pet"],
  ["cats-1", 15, "animals", true, [], "\u25C6", "cat", "cat kitten feline pet"],
  ["cats-2", 16, "animals", true, [], "\u25C6", "cat", "cat feline whiskers pet"],
  ["cats-3", 16, "animals", true, [], "\u25C6", "cat", "cat feline tail pet"],
  ["cats-4", 15, "animals", true, [], "\u25C6", "cat", "cat feline sitting pet"],
  ["cattle", 45, "animals", false, [], "\u25C6", "cow", "cow cattle bull horns farm animal"],
  ["cattle-1", 16, "animals", true, [], "\u25C6", "cow", "cow cattle horns farm animal"],
  ["cattle-2", 15, "animals", true, [], "\u25C6", "cow", "cow cattle bull farm animal"],
  ["cattle-3", 16, "animals", true, [], "\u25C6", "cow", "cow cattle ox farm animal"],
  ["cattle-4", 16, "animals", true, [], "\u25C6", "cow", "cow cattle calf farm animal"],
  ["dogs", 55, "animals", false, [], "\u25C6", "dog", "dog puppy hound canine pet"],
  ["dogs-1", 16, "animals", true, [], "\u25C6", "dog", "dog puppy canine pet"],
  ["dogs-2", 20, "animals", true, [], "\u25C6", "dog", "dog hound canine pet"],
  ["dogs-3", 16, "animals", true, [], "\u25C6", "dog", "dog terrier canine pet"],
  ["dogs-4", 15, "animals", true, [], "\u25C6", "dog", "dog spaniel canine pet"],
  ["forest animals", 47, "animals", false, [], "\u25C6", "fox", "fox deer rabbit woodland wildlife", [["nature", 9, 0]]],
  ["horses", 55, "animals", false, [], "\u25C6", "horse", "horse stallion mane equine gallop"],
  ["horses-1", 16, "animals", true, [], "\u25C6", "horse", "horse pony mane equine"],
  ["mascots", 53, "animals", false, [], "\u25C6", "mascot", "mascot emblem badge team animal"],
  ["squirrels", 46, "animals", false, [], "\u25C6", "squirrel", "squirrel acorn bushy tail rodent"],
  ["zoo", 50, "animals", false, [], "\u25C6", "elephant", "elephant giraffe zoo exotic safari"],
  // heraldic
  ["weapons", 44, "heraldic", true, [], "\u25C6", "weapon", "sword shield weapon arms crest"],
  // religious
  ["faith", 52, "religious", false, [], "\u271D", "cross", "cross faith prayer church spiritual"],
  // seasonal
  ["Christmas", 38, "seasonal", false, [], "\u2746", "xmastree", "christmas tree holly star holiday"],
  ["Christmas-1", 14, "seasonal", true, [], "\u2746", "xmastree", "christmas tree holly holiday"],
  ["Christmas-2", 16, "seasonal", true, [], "\u2746", "xmastree", "christmas bell holly holiday"],
  ["Christmas-3", 16, "seasonal", true, [], "\u2746", "xmastree", "christmas ornament holly holiday"],
  ["Christmas-4", 14, "seasonal", true, [], "\u2746", "xmastree", "christmas wreath holly holiday"],
  ["Easter", 17, "seasonal", false, [], "\u2746", "egg", "easter egg bunny spring holiday", [["religious", 1, 0]]],
  ["Easter-1", 16, "seasonal", true, [], "\u2746", "egg", "easter egg bunny holiday"],
  ["Easter-2", 15, "seasonal", true, [], "\u2746", "egg", "easter egg basket holiday"],
  ["Easter-3", 14, "seasonal", true, [], "\u2746", "egg", "easter egg chick holiday"],
  ["Easter-4", 15, "seasonal", true, [], "\u2746", "egg", "easter egg lily holiday"],
  ["Fall", 51, "seasonal", false, [], "\u2746", "leaf", "autumn maple leaf harvest fall", [["botanical", 5, 0]]],
  ["Halloween", 67, "seasonal", false, [], "\u2746", "pumpkin", "halloween pumpkin bat spooky lantern"],
  ["NewYears", 61, "seasonal", false, [], "\u2746", "burst", "new_year firework celebration sparkle midnight", [["celestial", 15, 0]]],
  ["Spring", 56, "seasonal", false, [], "\u2746", "flower", "spring blossom tulip bloom fresh"],
  ["Summer", 53, "seasonal", false, [], "\u2746", "sun", "summer sun beach warm holiday"],
  ["Thanksgiving", 53, "seasonal", false, [], "\u2746", "wheat", "thanksgiving harvest cornucopia wheat gratitude"],
  ["Winter", 53, "seasonal", false, [], "\u2746", "snowflake", "winter snowflake frost ice cold", [["celestial", 14, 0]]],
  // architecture
  ["cityscapes", 54, "architecture", true, ["nonfiction"], "\u25C6", "city", "city skyline tower building urban", [["travel", 1, 0]]],
  ["cityscapes-1", 16, "architecture", true, ["nonfiction"], "\u25C6", "city", "city skyline building urban"],
  ["cityscapes-2", 16, "architecture", true, ["nonfiction"], "\u25C6", "city", "city skyline tower urban"],
  ["cityscapes-3", 16, "architecture", true, ["nonfiction"], "\u25C6", "city", "city skyline bridge urban"],
  ["cityscapes-4", 16, "architecture", true, ["nonfiction"], "\u25C6", "city", "city skyline dome urban"],
  ["construction", 48, "architecture", true, ["nonfiction"], "\u25C6", "crane", "construction crane girder tools build"],
  ["construction-1", 16, "architecture", true, ["nonfiction"], "\u25C6", "crane", "construction crane girder build"],
  ["construction-2", 16, "architecture", true, ["nonfiction"], "\u25C6", "crane", "construction hammer girder build"],
  ["construction-3", 16, "architecture", true, ["nonfiction"], "\u25C6", "crane", "construction scaffold girder build"],
  ["construction-4", 16, "architecture", true, ["nonfiction"], "\u25C6", "crane", "construction brick girder build"],
  ["home-improvement", 50, "architecture", true, ["nonfiction"], "\u25C6", "house", "house home tools roof repair"],
  ["interior-design", 64, "architecture", true, ["nonfiction"], "\u25C6", "house", "interior chair lamp room decor"],
  // travel
  ["geography", 45, "travel", true, ["nonfiction"], "\u25C6", "globe", "globe world earth continent compass", [["nautical", 6, 0]]],
  ["maps", 33, "travel", true, ["nonfiction"], "\u25C6", "globe", "map compass route pin atlas", [["nautical", 8, 0]]],
  ["transportation", 36, "travel", true, [], "\u25C6", "vehicle", "car train ship wheel journey", [["nautical", 14, 0]]],
  // food and drink
  ["beverages", 43, "food-drink", true, [], "\u25C6", "cup", "cup coffee tea mug drink"],
  ["beverages-1", 14, "food-drink", true, [], "\u25C6", "cup", "cup coffee mug drink"],
  ["beverages-2", 16, "food-drink", true, [], "\u25C6", "cup", "cup tea pot drink"],
  ["beverages-3", 16, "food-drink", true, [], "\u25C6", "cup", "cup bottle wine drink"],
  ["beverages-4", 16, "food-drink", true, [], "\u25C6", "cup", "cup glass juice drink"],
  ["food", 43, "food-drink", true, [], "\u25C6", "fruit", "fruit apple bread meal kitchen"],
  // objects
  ["finance", 35, "objects", true, ["nonfiction"], "\u25C6", "coins", "coin money bank finance gold"],
  ["flutes", 52, "objects", true, [], "\u25C6", "flute", "flute glass champagne toast crystal"],
  // miscellaneous
  ["dystopian", 3, "miscellaneous", false, ["scifi"], "\u25C7", "gear", "gear machine ruin bleak industrial"],
  ["dystopian-1", 7, "miscellaneous", false, ["scifi"], "\u25C7", "gear", "gear machine ruin industrial"],
  ["dystopian-2", 9, "miscellaneous", false, ["scifi"], "\u25C7", "gear", "gear machine bleak industrial"],
  ["dystopian-3", 6, "miscellaneous", false, ["scifi"], "\u25C7", "gear", "gear cog ruin industrial"],
  ["dystopian-4", 6, "miscellaneous", false, ["scifi"], "\u25C7", "gear", "gear cog bleak industrial"],
  ["evil", 8, "miscellaneous", false, ["fantasy", "gothic", "horror"], "\u2726", "horns", "demon horns dark sinister wicked"],
  ["evil-1", 14, "miscellaneous", false, ["fantasy", "gothic", "horror"], "\u2726", "horns", "demon horns dark sinister"],
  ["fantasy", 33, "miscellaneous", false, ["fantasy"], "\u2694", "weapon", "sword dragon magic quest legend", [["heraldic", 23, 0], ["celestial", 10, 0]]],
  ["horror", 15, "miscellaneous", false, ["gothic", "horror"], "\u2620", "skull", "skull bones fear dread macabre"],
  ["horror-1", 12, "miscellaneous", false, ["gothic", "horror"], "\u2620", "skull", "skull bones fear macabre"],
  ["romance", 17, "miscellaneous", false, ["romance"], "\u2764", "heart", "heart love valentine romantic passion"],
  ["sci-fi", 13, "miscellaneous", false, ["scifi"], "\u2726", "rocket", "rocket spaceship future alien robot", [["celestial", 10, 0]]],
  ["science", 17, "miscellaneous", false, ["nonfiction", "scifi"], "\u25C7", "atom", "atom molecule laboratory flask physics"],
  ["space-travel", 2, "miscellaneous", false, ["nonfiction", "scifi"], "\u25C7", "rocket", "rocket orbit astronaut launch", [["celestial", 2, 0]]],
  ["technology", 6, "miscellaneous", false, ["nonfiction", "scifi"], "\u25C7", "circuit", "circuit chip computer digital"],
  ["utopian", 28, "miscellaneous", false, ["scifi"], "\u25C7", "tower", "tower spire ideal harmony bright"],
];

/** The categories that an entry's tags may name; kept in step with the library's category list. */
const CATEGORY_IDS = new Set([
  "classic", "nature", "botanical", "flourishes", "geometric", "typographic", "dividers", "celestial", "frames",
  "corners", "animals", "heraldic", "art-deco", "art-nouveau", "celtic", "eastern", "religious", "nautical",
  "seasonal", "architecture", "travel", "food-drink", "objects", "miscellaneous", "needs-triage",
]);

// Layout and style words, added where they describe the drawing.
const STYLE_WORDS = ["ornate", "elegant", "vintage", "decorative", "engraved", "silhouette", "delicate", "bold"];

/** 32-bit FNV-1a of a text: the seed of everything drawn or chosen for one set or entry. */
export function hashText(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h >>> 0;
}

/** A small seeded generator (mulberry32) giving numbers in [0, 1). */
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The numbers 1 to 90 a set uses: `count` of them, with gaps, in ascending order. */
function setNumbers(name, count) {
  const random = seededRandom(hashText(`numbers:${name}`));
  const top = Math.min(90, count + Math.max(1, Math.round(count * 0.25)));
  const all = Array.from({ length: top }, (_, i) => i + 1);
  while (all.length > count) all.splice(Math.floor(random() * all.length), 1);
  return all;
}

/** "forest animals" -> "Forest Animals"; "swirls_and_scrollworks" -> "Swirls And Scrollworks". */
export function displaySetName(set) {
  return set
    .split(/[-_ ]+/)
    .filter(Boolean)
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1).toLowerCase())
    .join(" ");
}

/** The sets of the catalogue, in table order. */
export const ORNAMENT_SETS = ROWS.map(([name, count, category, alsoMisc, genres, preview, motif, words, extra]) => ({
  name,
  count,
  category,
  alsoMisc,
  genres,
  preview,
  motif,
  words: words.split(" ").map((word) => word.replace(/_/g, " ")),
  extra: extra ?? [],
}));

/** Whether the artwork of this id is drawn wide (more than 1.5 times as wide as high). */
export function artworkIsWide(id, motif) {
  if (motif === "rule" || motif === "dots") return true;
  if (motif === "corner" || motif === "finial") return false;
  return seededRandom(hashText(`layout:${id}`))() < 0.68;
}

function entryTags(set, index, id) {
  const random = seededRandom(hashText(`tags:${id}`));
  const tags = [set.category];
  const add = (tag) => {
    if (!tags.includes(tag)) tags.push(tag);
  };
  if (set.category === "miscellaneous") add(set.name.replace(/[-_]/g, " ").toLowerCase());
  else if (set.alsoMisc) add("miscellaneous");
  else add(set.name.replace(/[-_]/g, " ").toLowerCase());
  for (const [category, count, offset = 0] of set.extra) if (index >= offset && index < offset + count) add(category);
  // Motif words: the set's first word always, then two to four more.
  const words = set.words.filter((word) => !CATEGORY_IDS.has(word));
  add(words[0]);
  const wanted = 2 + Math.floor(random() * 3);
  const pool = words.slice(1);
  for (let i = 0; i < wanted && pool.length > 0; i += 1) add(pool.splice(Math.floor(random() * pool.length), 1)[0]);
  if (artworkIsWide(id, set.motif)) add("horizontal");
  else add("vertical");
  if (random() < 0.6) add("symmetrical");
  if (random() < 0.35) add(STYLE_WORDS[Math.floor(random() * STYLE_WORDS.length)]);
  return tags.slice(0, 11);
}

// Numbers a set always holds, for the ids that the design documents and the program name.
const PINNED_NUMBERS = { "forest animals": [7], "bears-3": [12] };

/** `numbers` with every pinned number in it, each taking the place of its nearest unpinned neighbour. */
function withPinned(numbers, pinned) {
  const out = [...numbers];
  for (const n of pinned) {
    if (out.includes(n)) continue;
    let nearest = -1;
    for (let i = 0; i < out.length; i += 1) {
      if (pinned.includes(out[i])) continue;
      if (nearest < 0 || Math.abs(out[i] - n) < Math.abs(out[nearest] - n)) nearest = i;
    }
    out.splice(nearest, 1, n);
    out.sort((a, b) => a - b);
  }
  return out;
}

function buildEntries() {
  const entries = [];
  for (const set of ORNAMENT_SETS) {
    // One drawing of the horror set, number 5, comes in two variants "a" and "b".
    const split = set.name === "horror" ? 5 : null;
    const numbers = withPinned(setNumbers(set.name, split ? set.count - 1 : set.count), PINNED_NUMBERS[set.name] ?? []);
    if (split && !numbers.includes(split)) numbers.splice(numbers.findIndex((n) => n > split), 1, split);
    const parts = numbers.flatMap((n) => {
      const text = String(n).padStart(3, "0");
      return n === split ? [`${text}a`, `${text}b`] : [text];
    });
    parts.forEach((part, index) => {
      const id = `${set.name}-${part}`;
      entries.push({
        id,
        name: `${displaySetName(set.name)} ${part}`,
        type: "svg",
        previewText: set.preview,
        tags: entryTags(set, index, id),
        genre: [...set.genres],
        defaultSize: 1,
        defaultSpacingAbove: "18pt",
        defaultSpacingBelow: "18pt",
      });
    });
  }
  return entries.sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

let catalogue = null;

/** The 4,163 catalogue entries, sorted by id in code-point order; built once. */
export function getOrnamentCatalogue() {
  if (!catalogue) catalogue = Object.freeze(buildEntries().map((entry) => Object.freeze(entry)));
  return catalogue;
}

/** The set of a catalogue id ("bears-3-012" -> the set "bears-3"), or null. */
export function catalogueSetOf(id) {
  const match = /^(.*)-\d{3}[a-z]?$/.exec(id);
  if (!match) return null;
  return ORNAMENT_SETS.find((set) => set.name === match[1]) ?? null;
}
