// Typographic replacements while typing (dashes, ellipsis, curly quotes, arrows, symbols,
// multiplication sign, superscripts); fractions are left as typed.
import Typography from "@tiptap/extension-typography";

export const TypographyRules = Typography.configure({
  oneHalf: false,
  oneQuarter: false,
  threeQuarters: false,
});
