// Words the checker accepts beyond its dictionary: loanwords and phrases common in fiction, and
// modern terms. Some appear in two groups.

const LATIN = "alma ad hoc bona fide carpe diem caveat emptor cogito de facto ergo et cetera habeas corpus mea culpa modus operandi quid pro quo sic subpoena verbatim vice versa vis viva voce persona grata mortem facto infra supra ipso prima facie magnum opus modus vivendi pro bono tempore terra firma fiat lux";
const FRENCH =
  "artiste blasé blase bourgeois bourgeoisie carte blanche chaise longue chanteuse chauffeur cliché cliche clique connoisseur coup crème creme brûlée brulee croissant cul sac début debut déjà deja vu dénouement denouement détente detente en masse ennui entreé entree entrepreneur exposé expose faux pas fiancé fiance fiancée fiancee fin siècle siecle flambé flambe hors laissez faire malaise mélange melange ménage menage naïve naive née nee niche nonchalant nouveau protégé protege raison rendezvous résumé resume sauté saute soirée soiree tête tete à voilà voila";
const ITALIAN = "al fresco bravo cappuccino cognoscenti dolce vita espresso graffiti incognito maestro paparazzi piazza prima donna virtuoso";
const GERMAN = "angst doppelgänger doppelganger ersatz gestalt kaput kitsch poltergeist realpolitik schadenfreude wanderlust wunderkind zeitgeist";
const SPANISH = "aficionado bravado desperado el guerrilla hacienda macho mesa patio plaza pronto siesta sombrero";
const JAPANESE = "bonsai bushido dojo emoji haiku karate manga origami ramen sake samurai sensei shogun sudoku sumo sushi tofu tsunami umami wasabi zen";
const LITERARY = "bildungsroman dramatis personae deus machina oeuvre roman clef magnum";
const MODERN =
  "blog blogger email emoji google googled hashtag internet meme podcast selfie smartphone startup vlog webinar wifi inbox username signup login logout online offline gameplay livestream crowdsource clickbait cryptocurrency bitcoin blockchain metadata dataset backend frontend middleware chatbot playlist timestamp screenshot homepage";

export const EXTRA_WORDS: readonly string[] = Object.freeze([LATIN, FRENCH, ITALIAN, GERMAN, SPANISH, JAPANESE, LITERARY, MODERN].flatMap((group) => group.split(" ")));
