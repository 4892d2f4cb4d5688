// Markup evaluation: sequences of markup, the markup element evaluators and math.
#include <fmt/format.h>

#include "eval/rules.hpp"
#include "eval/evaluator.hpp"
#include "eval/markup_elements.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/math/element_root.hpp"
#include "library/foundations/module.hpp"
#include "library/introspection/introspector.hpp"
#include "realize/memo.hpp"
#include "realize/route.hpp"

namespace setmark {

using K = SyntaxKind;
using E = AstExprKind;

namespace {

// 0 is the space, 1 the line break and any other number the paragraph break. Each is built on
// first use and then shared, so a caller copies it before giving it a span.
const Content& shared(int which) {
  static const Content space = content_from_element(SpaceElem{});
  static const Content linebreak = content_from_element(LinebreakElem{});
  static const Content parbreak = content_from_element(ParbreakElem{});
  return which == 0 ? space : which == 1 ? linebreak : parbreak;
}

// Items a label skips when it looks for its target, so a label written after some text and a space
// still lands on the text.
bool unlabellable(const Content& c) {
  std::string_view name = content_element_data(c).name;
  return name == "space" || name == "parbreak" || name == "tag";
}

Result<Content> eval_body(Evaluator& ev, const SyntaxNode& markup) {
  AstChildrenIter cursor(markup);
  return eval_markup(ev, cursor);
}

// Looks at the syntax, not at the evaluated body: code that yields nothing still counts as
// something between the marks.
void warn_if_empty(Evaluator& ev, const SyntaxNode& node, std::string_view message, std::string_view hint) {
  AstChildrenIter it(ast_markup_child(node));
  if (it.next()) return;
  SourceDiagnostic w = SourceDiagnostic::warning(node.span(), message);
  w.with_hint(hint);
  ev.warn(std::move(w));
}

// Top-level pieces of a module worth looking up: calls and blocks long enough that their
// evaluation costs more than their key and its entry.
constexpr std::size_t kMemoisedPieceBytes = 64;
bool memoisable_piece(AstExpr e) {
  return (e.kind == E::FuncCall || e.kind == E::CodeBlock || e.kind == E::ContentBlock) &&
         e.node->len() >= kMemoisedPieceBytes;
}

MemoCache<Result<ScriptValue>>& piece_cache() {
  // One cache for the whole process, so entries outlive a single evaluation. Reuse is sound only
  // as long as the key and the recorded inputs cover everything a piece can depend on.
  static MemoCache<Result<ScriptValue>> c;
  return c;
}

// The names a piece sees: the module's scope so far and the library.
u128 scope_key_of(const Evaluator& ev) {
  Hasher128 h;
  // Hashing the top scope alone is enough because eval_markup turns memoisation on only when no
  // scopes are pushed.
  hash_scope(ev.scopes.top, h);
  h.write_u128(ev.engine.world->standard_library_hash());
  return h.finish();
}

// A top-level piece of the module through the memo, keyed by its syntax (spans included)
// and the scope it sees; its questions to the environment and the route and its warnings
// are recorded as for a closure call. A piece that changed the scope (an assignment, a
// mutating method) is not kept, and `scope_key` is dropped for the next piece to compute.
Result<ScriptValue> eval_piece_memoised(Evaluator& ev, AstExpr e, std::optional<u128>& scope_key) {
  // Computed on demand and kept for the pieces that follow, so a run of calls that leave the scope
  // unchanged hashes it once before the first of them.
  if (!scope_key) scope_key = scope_key_of(ev);
  Hasher128 h;
  h.write_u128(syntax_node_hash(*e.node));
  h.write_u128(*scope_key);
  const u128 key = h.finish();
  EngineSink& outer = ev.sink();
  // Built before the swaps below, so that both the lookup and the insert refer to the outer
  // environment and sink and not to the recording wrappers.
  MemoInputs inputs{ev.engine.world, &ev.engine.route, &outer, ev.engine.traced};
  if (auto hit = piece_cache().lookup(key, inputs)) return std::move(*hit);
  note_memo_miss();

  auto record = std::make_shared<MemoRecord>();
  TrackedEnv env(*ev.engine.world, record.get());
  TrackedSink sink(outer, record.get());
  // Puts the environment and both sinks back on every way out, a thrown FatalError included. It is
  // declared after env and sink and so is destroyed before them; in the other order the evaluator
  // would briefly point at dead wrappers.
  struct Restore {
    Evaluator& ev;
    CompileEnvironment* world;
    WarningSink* engine_sink;
    EngineSink* own_sink;
    ~Restore() {
      ev.engine.world = world;
      ev.engine.sink = engine_sink;
      ev.swap_sink(own_sink);
    }
  } restore{ev, std::exchange(ev.engine.world, &env), std::exchange(ev.engine.sink, &sink), ev.swap_sink(&sink)};
  Result<ScriptValue> value = ScriptValue::none();
  {
    // The boundary spans just the evaluation and is gone before the record is stored.
    RouteBoundary boundary(&ev.engine.route, record.get());
    value = eval_expr(ev, e);
  }
  // A pending signal or a changed scope is an effect outside the value, and a later hit would
  // return the value without it. An error result has no such effect and is kept like any other.
  if (!ev.pending_flow && scope_key_of(ev) == *scope_key) piece_cache().insert(key, record, value, inputs);
  else scope_key.reset();
  return value;
}

}  // namespace

Result<Content> eval_markup(Evaluator& ev, AstChildrenIter& cursor) {
  // An outer signal is set aside so that the checks in the loop react only to signals raised by
  // this sequence.
  std::optional<FlowSignal> saved = std::move(ev.pending_flow);
  ev.pending_flow.reset();
  // A rule styles everything after it: the items before it wait in a frame while the rest
  // is evaluated, and the frames are closed innermost first at the end.
  struct Frame {
    std::vector<Content> items;
    StyleRule rule;
  };
  std::vector<Frame> frames;
  std::vector<Content> items;
  // Only the module's own markup is memoised piece by piece, not markup nested in it.
  const bool pieces = std::exchange(ev.memoise_pieces, false) && ev.scopes.pushed.empty() && !ev.traced_span &&
                      ev.engine.world && !ev.engine.diagnostics &&
                      ev.engine.introspector == &unrecorded_empty_introspector();
  // Empty means not known; eval_piece_memoised fills it in when it next needs it.
  std::optional<u128> scope_key;
  while (auto next = cursor.next()) {
    AstExpr e = *next;
    const bool piece = pieces && memoisable_piece(e);
    // Anything else may bind or change a name: the scope is hashed again when needed.
    if (!piece) scope_key.reset();
    if (e.kind == E::SetRule || e.kind == E::ShowRule) {
      auto rule = eval_style_rule(ev, *e.node);
      if (!rule) return std::unexpected(std::move(rule.error()));
      // A signal raised while the rule was evaluated ends the sequence, and the rule is dropped
      // without a frame.
      if (ev.pending_flow) break;
      frames.push_back(Frame{std::move(items), std::move(*rule)});
      // The vector was moved from just above, so it is set to empty before the next items go in.
      items = {};
      continue;
    } else {
      auto v = piece ? eval_piece_memoised(ev, e, scope_key) : eval_expr(ev, e);
      if (!v) return std::unexpected(std::move(v.error()));
      if (v->is<Label>()) {
        Label label = v->as<Label>();
        bool attached = false;
        // Searches backwards among the items since the last rule only. Earlier ones already sit in
        // a frame, so a label right after a set rule finds no target and is reported as
        // unattached.
        for (std::size_t i = items.size(); i-- > 0;) {
          if (unlabellable(items[i])) continue;
          if (content_label(items[i])) {
            SourceDiagnostic w = SourceDiagnostic::warning(items[i].span, "content labelled multiple times");
            w.with_hint("only the last label is used, the rest are ignored");
            ev.warn(std::move(w));
          }
          // Attaching takes place even when the item had a label, so the later label replaces the
          // earlier one.
          items[i] = content_labelled(std::move(items[i]), label);
          attached = true;
          break;
        }
        if (!attached)
          ev.warn(e.node->span(), fmt::format("label `<{}>` is not attached to anything", resolved_pico_str_as_str(pico_str_resolve(label.name))));
      } else {
        Content c = display_value(std::move(*v));
        // Content that already has a span keeps it and still points to where it was made; only
        // content without one takes the span of this expression.
        if (c.span.is_detached()) c.span = e.node->span();
        items.push_back(std::move(c));
      }
    }
    // Tested after the item was added, so output produced together with a break or return is not
    // lost.
    if (ev.pending_flow) break;
  }
  // As with the loops, the signal that was pending on entry takes precedence over one raised here.
  if (saved) ev.pending_flow = std::move(saved);
  Content value = content_sequence_from_vec(std::move(items));
  // Set rules in a row (no content between them) style one result: their lists are merged
  // and applied once.
  std::vector<Styles> run;
  // For items a, rule X, b, rule Y, c the frames are {a, X} and {b, Y}, with c left in value.
  // Closing gives Y over c, then X over b and that result, and last a followed by the whole, so a
  // stays unstyled.
  for (std::size_t k = frames.size(); k-- > 0;) {
    Frame& f = frames[k];
    if (auto* styles = std::get_if<Styles>(&f.rule)) {
      run.push_back(std::move(*styles));
      // With no content before this rule and another set rule just outside it, styling waits for
      // that frame. The k > 0 test guards the access to the frame before. The run is gathered
      // innermost rule first.
      if (f.items.empty() && k > 0 && std::holds_alternative<Styles>(frames[k - 1].rule)) continue;
      value = content_styled_with_list(std::move(value), merge_style_run(run));
    } else {
      // A show rule is applied by itself and may fail. Set rules defer only to another set rule,
      // so none are still waiting when this point is reached.
      auto styled = apply_style_rule(ev, std::move(f.rule), std::move(value));
      if (!styled) return styled;
      value = std::move(*styled);
    }
    f.items.push_back(std::move(value));
    // The styled rest becomes the last item of its frame, and the joined sequence is what the next
    // rule outwards styles.
    value = content_sequence_from_vec(std::move(f.items));
  }
  return value;
}

// Builds the element for one markup node, evaluating nested markup through eval_body, which runs a
// fresh eval_markup over the child. The first error in a nested part ends the node.
Result<ScriptValue> eval_markup_expr(Evaluator& ev, AstExpr e) {
  const SyntaxNode& n = *e.node;
  auto wrap = [](Result<Content> c) -> Result<ScriptValue> {
    if (!c) return std::unexpected(std::move(c.error()));
    return ScriptValue(std::move(*c));
  };
  switch (e.kind) {
    case E::Text: return ScriptValue(content_from_element(TextElem{n.text_ref()}));
    case E::Space: return ScriptValue(shared(0));
    case E::Linebreak: return ScriptValue(shared(1));
    case E::Parbreak: return ScriptValue(shared(2));
    case E::SmartQuote: return ScriptValue(content_from_element(SmartQuoteElem{ast_smart_quote_is_double(n)}));
    case E::Strong: {
      warn_if_empty(ev, n, "no text within stars", "using multiple consecutive stars (e.g. **) has no additional effect");
      auto body = eval_body(ev, ast_markup_child(n));
      if (!body) return std::unexpected(std::move(body.error()));
      return ScriptValue(content_from_element(StrongElem{std::move(*body)}));
    }
    case E::Emph: {
      warn_if_empty(ev, n, "no text within underscores",
                    "using multiple consecutive underscores (e.g. __) has no additional effect");
      auto body = eval_body(ev, ast_markup_child(n));
      if (!body) return std::unexpected(std::move(body.error()));
      return ScriptValue(content_from_element(EmphElem{std::move(*body)}));
    }
    case E::Raw: {
      std::string text;
      std::vector<RawLine> lines;
      for (const SyntaxNode& c : n.children()) {
        // Only the text children are lines; delimiters and the language tag are other kinds and
        // stay out of the text.
        if (c.is_error() || c.kind() != K::Text) continue;
        // Asks whether a line came before, not whether the text is empty, so an empty first line
        // still gets its break: the lines "" and "b" give "\nb". No break follows the last line.
        if (!lines.empty()) text += '\n';
        text += c.text();
        lines.push_back(RawLine{Str(c.text()), c.span()});
      }
      RawElem raw{Str(text), ast_raw_is_block(n), std::nullopt, std::move(lines)};
      if (const SyntaxNode* lang = ast_raw_lang(n)) raw.lang = Str(lang->text());
      return ScriptValue(content_from_element(std::move(raw)));
    }
    case E::Link: {
      std::string_view url = n.text();
      // The limit counts bytes: 8000 are accepted, 8001 are not.
      if (url.size() > 8000) return std::unexpected(message_error_at_span(n.span(), "URL is too long"));
      std::string_view body = url;
      // Only the visible text loses the scheme; the target keeps it. `tel:123` shows 123 and links
      // to `tel:123`.
      if (body.starts_with("mailto:")) body.remove_prefix(7);
      else if (body.starts_with("tel:")) body.remove_prefix(4);
      return ScriptValue(content_from_element(LinkElem{Str(url), content_from_element(TextElem{Str(body)})}));
    }
    case E::Ref: {
      RefElem ref{Label{pico_str_intern(ast_ref_target(n))}, std::nullopt};
      // Without a supplement in the source the field stays unset, which is not the same as an
      // empty supplement.
      if (const SyntaxNode* sup = ast_ref_supplement(n)) {
        auto c = eval_content_block(ev, *sup);
        if (!c) return std::unexpected(std::move(c.error()));
        ref.supplement = std::move(*c);
      }
      return ScriptValue(content_from_element(std::move(ref)));
    }
    case E::Heading: {
      auto body = eval_body(ev, ast_markup_child(n));
      if (!body) return std::unexpected(std::move(body.error()));
      return ScriptValue(content_from_element(HeadingElem{std::int64_t(ast_heading_depth(n)), std::move(*body)}));
    }
    case E::ListItem: return wrap([&]() -> Result<Content> {
      auto body = eval_body(ev, ast_markup_child(n));
      if (!body) return body;
      return content_from_element(ListItemElem{std::move(*body)});
    }());
    case E::EnumItem: return wrap([&]() -> Result<Content> {
      auto body = eval_body(ev, ast_markup_child(n));
      if (!body) return body;
      EnumItemElem item{std::nullopt, std::move(*body)};
      // An item written without a number leaves the field unset.
      if (auto num = ast_enum_item_number(n)) item.number = std::int64_t(*num);
      return content_from_element(std::move(item));
    }());
    case E::TermItem: return wrap([&]() -> Result<Content> {
      // The term is evaluated before its description, so its effects and errors come first.
      auto term = eval_body(ev, ast_markup_child(n));
      if (!term) return term;
      auto desc = eval_body(ev, ast_term_description(n));
      if (!desc) return desc;
      return content_from_element(TermItemElem{std::move(*term), std::move(*desc)});
    }());
    case E::Equation: {
      // The body is wrapped as a math expression so that it takes the same route as nested math.
      // What comes back is a value, hence the display step below.
      auto body = eval_math_expr(ev, AstExpr{E::Math, &ast_math_body(n)});
      if (!body) return body;
      return ScriptValue(content_from_element(EquationElem{ast_equation_is_block(n), display_value(std::move(*body))}));
    }
    default: break;
  }
  // Kinds without a case above yield none, not an error; eval_math_expr, by contrast, reports
  // them.
  return ScriptValue::none();
}

namespace {

// Evaluates an operand and displays it; detached content takes the operand's span.
Result<Content> eval_math_display(Evaluator& ev, AstExpr e) {
  // Uses the general evaluator, so an operand is not limited to the kinds that eval_math_expr
  // handles.
  auto v = eval_expr(ev, e);
  if (!v) return std::unexpected(std::move(v.error()));
  Content c = display_value(std::move(*v));
  if (c.span.is_detached()) c.span = e.node->span();
  return c;
}

// The children of a math node, displayed one by one (a space is a piece too).
Result<Content> eval_math_sequence(Evaluator& ev, const SyntaxNode& math) {
  std::vector<Content> pieces;
  for (const SyntaxNode& c : math.children()) {
    auto ce = ast_expr_from_node_with_space(c);
    // Children that are no expressions are passed over.
    if (!ce) continue;
    auto piece = eval_math_display(ev, *ce);
    if (!piece) return piece;
    pieces.push_back(std::move(*piece));
  }
  return content_sequence_from_vec(std::move(pieces));
}

const Content& shared_align_point() {
  static const Content point = content_from_element(AlignPointElem{});
  return point;
}

// Evaluates base, top and bottom in that order and stops at the first error; parts that were not
// written stay unset.
Result<Content> eval_math_attach(Evaluator& ev, const SyntaxNode& n) {
  auto base = eval_math_display(ev, ast_first_expr(n));
  if (!base) return base;
  AttachElem attach{std::move(*base)};
  if (auto top = ast_math_attach_top(n)) {
    auto t = eval_math_display(ev, *top);
    if (!t) return t;
    attach.t = std::move(*t);
  }
  // Primes get the tr slot, apart from t, so a base can carry both primes and a superscript.
  if (const SyntaxNode* primes = ast_math_attach_primes(n))
    attach.tr = content_from_element(PrimesElem{std::int64_t(ast_math_primes_count(*primes))});
  if (auto bottom = ast_math_attach_bottom(n)) {
    auto b = eval_math_display(ev, *bottom);
    if (!b) return b;
    attach.b = std::move(*b);
  }
  return content_from_element(std::move(attach));
}

Result<Content> eval_math_frac(Evaluator& ev, const SyntaxNode& n) {
  auto num = eval_math_display(ev, ast_first_expr(n));
  if (!num) return num;
  auto denom = eval_math_display(ev, ast_last_expr(n));
  if (!denom) return denom;
  return content_from_element(FracElem{std::move(*num), std::move(*denom)});
}

Result<Content> eval_math_root(Evaluator& ev, const SyntaxNode& n) {
  std::optional<Content> index;
  // The index is read from the syntax as a number and shown as text, so a cube root gets "3".
  if (auto i = ast_math_root_index(n)) index = content_from_element(TextElem{Str(std::to_string(*i))});
  auto radicand = eval_math_display(ev, ast_first_expr(n));
  if (!radicand) return radicand;
  RootElem root;
  // The outer optional is always set and the inner one is empty when the root has no index. The
  // field thus says "no index" explicitly instead of being left unset.
  root.index = std::optional<std::optional<Content>>(std::move(index));
  root.radicand = std::move(*radicand);
  return content_from_element(std::move(root));
}

Result<Content> eval_math_delimited(Evaluator& ev, const SyntaxNode& n) {
  auto open = eval_math_display(ev, ast_first_expr(n));
  if (!open) return open;
  const SyntaxNode* inner = nullptr;
  for (const SyntaxNode& c : n.children())
    if (c.kind() == K::Math) inner = &c;
  // Without an inner math node the body is empty content, and the delimiters are joined directly
  // around it.
  Result<Content> body = inner ? eval_math_sequence(ev, *inner) : Result<Content>(Content());
  if (!body) return body;
  auto close = eval_math_display(ev, ast_last_expr(n));
  if (!close) return close;
  // Opening, body and closing become one content in reading order, since the element takes a
  // single body that includes its delimiters.
  Content joined = content_join(content_join(std::move(*open), std::move(*body)), std::move(*close));
  return content_from_element(LrElem{std::nullopt, std::move(joined)});
}

}  // namespace

Result<ScriptValue> eval_math_expr(Evaluator& ev, AstExpr e) {
  const SyntaxNode& n = *e.node;
  auto wrap = [](Result<Content> c) -> Result<ScriptValue> {
    if (!c) return std::unexpected(std::move(c.error()));
    return ScriptValue(std::move(*c));
  };
  switch (e.kind) {
    case E::Math: return wrap(eval_math_sequence(ev, n));
    case E::MathText: {
      AstMathTextValue t = ast_math_text(n);
      // Numbers become text elements, while other math text becomes a symbol.
      if (t.is_number) return ScriptValue(content_from_element(TextElem{Str(t.text)}));
      return ScriptValue(content_from_element(SymbolElem{Str(n.text())}));
    }
    case E::MathIdent: {
      auto found = ev.scopes.get_in_math(ast_ident_text(n));
      if (!found) return std::unexpected(hinted_message_to_error(n.span(), std::move(found.error())));
      // The warning is placed at the use of the name, not at its definition.
      if ((*found)->deprecation) ev.warn(n.span(), *(*found)->deprecation);
      // Returned as a plain value, not as content, so a caller can still use a function found
      // under the name. eval_math_display turns it into content where that is needed.
      return (*found)->value;
    }
    case E::MathAlignPoint: return ScriptValue(shared_align_point());
    case E::MathPrimes:
      return ScriptValue(content_from_element(PrimesElem{std::int64_t(ast_math_primes_count(n))}));
    case E::MathAttach: return wrap(eval_math_attach(ev, n));
    case E::MathFrac: return wrap(eval_math_frac(ev, n));
    case E::MathRoot: return wrap(eval_math_root(ev, n));
    case E::MathDelimited: return wrap(eval_math_delimited(ev, n));
    default: break;
  }
  return std::unexpected(message_error_at_span(n.span(), "this math construct cannot be evaluated yet"));
}

// Only stores the function in an element; it is not called here.
Content context_content_new(Function func) { return content_from_element(ContextElem{std::move(func)}); }

}  // namespace setmark
