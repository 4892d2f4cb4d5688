// The built-in syntax definitions, written for this engine.
#include <mutex>

#include "highlight/syntax.hpp"
#include "utils/fatal.hpp"

namespace setmark::hl {

namespace {

// `main` holds no patterns, so highlight_line finds no match and gives the whole line the single
// scope text.plain. The empty list has to stay: the loader refuses a definition without `main` and
// a context that is not a list.
constexpr std::string_view kPlainText = R"yaml(%YAML 1.2
---
name: Plain Text
file_extensions: [txt]
scope: text.plain
contexts:
  main: []
)yaml";

// Where two patterns match at the same place, the one listed first wins, so the order in `main`
// matters. The triple quotes stand before the plain ones, or `"""` would open `double`; the
// keywords stand before the call pattern, or `if (x)` would count as a call of `if`. `double` and
// `single` also pop at `$`, so an unclosed quote ends with its line, while the triple contexts
// lack that pattern and carry on into the next line. `string-content` takes `\"` whole as an
// escape, so that quote does not close the string.
constexpr std::string_view kPython = R"yaml(%YAML 1.2
---
name: Python
file_extensions: [py, pyw, pyi]
scope: source.python
variables:
  ident: '[A-Za-z_][A-Za-z_0-9]*'
contexts:
  main:
    - match: '#.*$'
      scope: comment.line.number-sign.python
    - match: '(?i:[rbuf]*)(""")'
      captures:
        1: punctuation.definition.string.begin.python
      push: triple-double
    - match: "(?i:[rbuf]*)(''')"
      captures:
        1: punctuation.definition.string.begin.python
      push: triple-single
    - match: '(?i:[rbuf]*)"'
      push: double
    - match: "(?i:[rbuf]*)'"
      push: single
    - match: '@{{ident}}(\.{{ident}})*'
      scope: meta.annotation.python
    - match: '\b(def)\s+({{ident}})'
      captures:
        1: storage.type.function.python
        2: entity.name.function.python
    - match: '\b(class)\s+({{ident}})'
      captures:
        1: storage.type.class.python
        2: entity.name.class.python
    - match: '\b(if|elif|else|for|while|try|except|finally|with|return|yield|break|continue|pass|raise|import|from|as|global|nonlocal|assert|del|lambda|async|await|match|case)\b'
      scope: keyword.control.python
    - match: '\b(and|or|not|in|is)\b'
      scope: keyword.operator.logical.python
    - match: '\b(True|False|None)\b'
      scope: constant.language.python
    - match: '\b(self|cls)\b'
      scope: variable.language.python
    - match: '\b(0[xX][0-9a-fA-F_]+|0[oO][0-7_]+|0[bB][01_]+|\d[\d_]*(\.[\d_]*)?([eE][+-]?\d+)?j?|\.\d+([eE][+-]?\d+)?j?)\b'
      scope: constant.numeric.python
    - match: '\b(print|len|range|open|int|str|float|list|dict|set|tuple|isinstance|super|enumerate|zip|map|filter|sorted|min|max|sum|abs|any|all)\b(?=\s*\()'
      scope: support.function.builtin.python
    - match: '\b({{ident}})(?=\s*\()'
      scope: variable.function.python
    - match: '[-+*/%=<>!&|^~@]=?|//|\*\*|->|:='
      scope: keyword.operator.python
  string-content:
    - match: '\\.'
      scope: constant.character.escape.python
  double:
    - meta_scope: string.quoted.double.python
    - include: string-content
    - match: '"'
      pop: true
    - match: '$'
      pop: true
  single:
    - meta_scope: string.quoted.single.python
    - include: string-content
    - match: "'"
      pop: true
    - match: '$'
      pop: true
  triple-double:
    - meta_scope: string.quoted.double.block.python
    - include: string-content
    - match: '"""'
      scope: punctuation.definition.string.end.python
      pop: true
  triple-single:
    - meta_scope: string.quoted.single.block.python
    - include: string-content
    - match: "'''"
      scope: punctuation.definition.string.end.python
      pop: true
)yaml";

constexpr std::string_view kRust = R"yaml(%YAML 1.2
---
name: Rust
file_extensions: [rs]
scope: source.rust
variables:
  ident: '[A-Za-z_][A-Za-z_0-9]*'
contexts:
  main:
    - match: '//.*$'
      scope: comment.line.double-slash.rust
    - match: '/\*'
      push: block-comment
    - match: 'b?r(#*)"'
      push: raw-string
    - match: 'b?"'
      push: string
    - match: "'(\\\\.|[^\\\\'])'"
      scope: string.quoted.single.rust
    - match: "'{{ident}}\\b"
      scope: storage.modifier.lifetime.rust
    - match: '#!?\['
      push: attribute
    - match: '\b(fn)\s+({{ident}})'
      captures:
        1: storage.type.function.rust
        2: entity.name.function.rust
    - match: '\b(struct|enum|trait|type|union)\s+({{ident}})'
      captures:
        1: storage.type.rust
        2: entity.name.type.rust
    - match: '\b(mod|impl|let|const|static|use|extern|crate|where|dyn)\b'
      scope: storage.type.rust
    - match: '\b(pub|mut|ref|move|unsafe|async)\b'
      scope: storage.modifier.rust
    - match: '\b(if|else|match|for|while|loop|in|return|break|continue|await|as)\b'
      scope: keyword.control.rust
    - match: '\b(true|false)\b'
      scope: constant.language.rust
    - match: '\b(self|Self|super)\b'
      scope: variable.language.rust
    - match: '\b(i8|i16|i32|i64|i128|isize|u8|u16|u32|u64|u128|usize|f32|f64|bool|char|str|String|Vec|Option|Result|Box)\b'
      scope: storage.type.primitive.rust
    - match: '\b(0x[0-9a-fA-F_]+|0o[0-7_]+|0b[01_]+|\d[\d_]*(\.\d[\d_]*)?([eE][+-]?\d+)?)([iu](8|16|32|64|128|size)|f32|f64)?\b'
      scope: constant.numeric.rust
    - match: '\b({{ident}}!)'
      scope: support.macro.rust
    - match: '\b({{ident}})(?=\s*(::<.*>)?\()'
      scope: variable.function.rust
    - match: '[-+*/%=<>!&|^]=?|::|->|=>|\.\.=?'
      scope: keyword.operator.rust
  block-comment:
    - meta_scope: comment.block.rust
    - match: '/\*'
      push: block-comment
    - match: '\*/'
      pop: true
  string:
    - meta_scope: string.quoted.double.rust
    - match: '\\.'
      scope: constant.character.escape.rust
    - match: '"'
      pop: true
  raw-string:
    - meta_scope: string.quoted.double.raw.rust
    - match: '"#*'
      pop: true
  attribute:
    - meta_scope: meta.annotation.rust
    - match: '\]'
      pop: true
)yaml";

// A quote opens `key` when its closing quote is followed by a colon, which the look-ahead tests
// without consuming it. In `{"a": "b"}` the first string passes and becomes a key; the second
// fails the test and falls through to the plain quote pattern, which must therefore stay second.
constexpr std::string_view kJson = R"yaml(%YAML 1.2
---
name: JSON
file_extensions: [json]
scope: source.json
contexts:
  main:
    - match: '"(?=(\\.|[^"\\])*"\s*:)'
      push: key
    - match: '"'
      push: string
    - match: '\b(true|false|null)\b'
      scope: constant.language.json
    - match: '-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?'
      scope: constant.numeric.json
    - match: '[{}\[\],:]'
      scope: punctuation.separator.json
  key:
    - meta_scope: entity.name.tag.json
    - match: '\\.'
      scope: constant.character.escape.json
    - match: '"'
      pop: true
  string:
    - meta_scope: string.quoted.double.json
    - match: '\\.'
      scope: constant.character.escape.json
    - match: '"'
      pop: true
)yaml";

}  // namespace

// The definitions are parsed on the first call and shared from then on. Their order here is the
// order in which find_syntax asks them.
std::span<const Syntax> builtin_syntaxes() {
  // The vector is held by pointer and not destroyed at exit, so the returned span and pointers to
  // its elements stay valid until the process ends. Initialising a function-local static is
  // thread-safe, and if the lambda throws, the next call tries again.
  static const std::vector<Syntax>* set = [] {
    auto* v = new std::vector<Syntax>();
    for (std::string_view text : {kPlainText, kPython, kRust, kJson}) {
      auto s = parse_sublime_syntax(text);
      if (!s) throw FatalError("built-in syntax does not load: " + s.error());
      v->push_back(std::move(*s));
    }
    return v;
  }();
  return *set;
}

}  // namespace setmark::hl
