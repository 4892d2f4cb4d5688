/*
 * Grows small programs from a byte string by walking down a grammar, and converts programs to and
 * from one text. `Generator` spends a byte on each choice between alternatives, so the same bytes
 * give the same program. Methods return source text and, on the way, record the names they bind,
 * so that later text can refer to them. Libraries are grown before the main file, because an
 * import needs the list of names a library exports. Depth, an expression budget and a size limit
 * stop the growth; when the bytes run out, each choice takes its first alternative.
 */
#include "fuzz/program_gen.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace setmark::fuzz {

namespace {

// The value kinds that expressions are grown for; `Any` picks one of the others.
enum class Ty : std::uint8_t { Int, Str, Bool, Array, Dict, Content, Func, Any };
// Leaves out `Any`, so a pick from this table settles on a real kind.
constexpr Ty kConcrete[] = {Ty::Int, Ty::Str, Ty::Bool, Ty::Array, Ty::Dict, Ty::Content, Ty::Func};

struct Var {
  std::string name;
  Ty ty;
  bool own;  // bound in the current function or at the top, so it may be assigned
};

// `arity` counts the positional parameters only; the named `opt` that `let_function` may add is
// not in it.
struct Fn {
  std::string name;
  int arity;
};

// Joins pieces in order. The pieces are grown in the order written, since the elements of
// a braced list are evaluated left to right; the operands of `+` are not, and would let two
// compilers grow different programs from the same bytes.
std::string cat(std::initializer_list<std::string> pieces) {
  std::string out;
  for (const std::string& p : pieces) out += p;
  return out;
}

// Compared with `out_size_`, a running estimate, so it says when growth stops and not how long a
// file can get.
constexpr std::size_t kMaxFileBytes = 3000;
constexpr int kLibraries = 3;

class Generator {
 public:
  explicit Generator(std::span<const std::uint8_t> choices) : bytes_(choices) {}

  // Libraries are grown in index order, since `library(k)` reads the exports of those before it.
  // The main file is grown last but inserted at the front, where `evaluate_program` expects it. A
  // first byte of 6 gives 6 % 4 = 2 libraries.
  FuzzProgram program() {
    FuzzProgram out;
    int libs = pick(kLibraries + 1);
    for (int k = 0; k < libs; ++k) out.files.push_back({lib_path(k), library(k)});
    out.files.insert(out.files.begin(), {"/main.smk", main_file(libs)});
    return out;
  }

 private:
  // ------------------------------------------------------------ choices
  int pick(int n) {
    // A choice with a single outcome costs no byte. With the input used up the answer is 0, so the
    // alternative listed as case 0 should be a simple one that ends soon.
    if (n <= 1 || pos_ >= bytes_.size()) return 0;
    return bytes_[pos_++] % n;
  }
  // True for the last remainder, not for 0, so exhausted input never takes the rare branch when n
  // is above 1. For `chance(6)`, byte 11 gives 5 and hits, byte 12 gives 0 and misses.
  bool chance(int n) { return pick(n) == n - 1; }
  // Any one of the three limits is enough. Callers then fall back to leaves or plain words, so the
  // text under construction is still closed properly.
  bool spent() const { return pos_ >= bytes_.size() || budget_ <= 0 || out_size_ > kMaxFileBytes; }
  template <std::size_t N>
  std::string_view one_of(const std::array<std::string_view, N>& xs) {
    return xs[std::size_t(pick(int(N)))];
  }
  // The counter runs on over all files of a program, so a generated name never shadows or repeats
  // another, even after a wildcard import.
  std::string fresh(std::string_view prefix) { return std::string(prefix) + std::to_string(next_name_++); }
  static std::string lib_path(int k) { return "/lib" + std::to_string(k) + ".smk"; }

  // ------------------------------------------------------------ scopes
  void push_scope() { marks_.push_back(vars_.size()); }
  // Cuts `vars_` back to its length at the matching `push_scope`. This works because names are
  // only appended in between, and calls must be paired.
  void pop_scope() {
    vars_.resize(marks_.back());
    marks_.pop_back();
  }
  void bind(std::string name, Ty ty) { vars_.push_back(Var{std::move(name), ty, true}); }
  // Entering a closure: what was bound outside can be read, not assigned.
  std::vector<Var> capture() {
    // The caller gets the untouched list and must put it back after the body, which restores the
    // `own` flags cleared here.
    std::vector<Var> saved = vars_;
    for (Var& v : vars_) v.own = false;
    return saved;
  }
  // The pointer leads into `vars_` and is good only until the next `bind` or scope change. Asking
  // for `Any` accepts every variable, but a variable recorded as `Any` is found only by asking for
  // `Any`. Null means that nothing fits, and then no byte is spent.
  const Var* var_of(Ty ty, bool assignable = false) {
    std::vector<const Var*> fits;
    for (const Var& v : vars_)
      if ((ty == Ty::Any || v.ty == ty) && (!assignable || v.own)) fits.push_back(&v);
    if (fits.empty()) return nullptr;
    return fits[std::size_t(pick(int(fits.size())))];
  }

  // ------------------------------------------------------------ literals
  std::string int_lit() {
    // The last value is the largest signed 64-bit integer, so adding even 1 to it leaves that
    // range. Zero comes first, as the fallback for exhausted input.
    static constexpr std::array<std::string_view, 12> xs = {"0", "1", "2", "3", "5", "7", "9", "-1", "10", "100", "-4",
                                                            "9223372036854775807"};
    return std::string(one_of(xs));
  }
  std::string small_int() { return std::to_string(pick(7)); }
  std::string str_lit() {
    // Mixes empty, numeric and multi-byte texts. The doubled backslashes put an escape sequence
    // into the program itself, while é, the flag and the ligature are written as raw characters.
    static constexpr std::array<std::string_view, 12> xs = {
        "\"a\"", "\"\"", "\"ab,c\"", "\"x y\"", "\"é\"", "\"\\u{1F600}\"", "\"a\\nb\"", "\"1\"", "\"-2.5\"",
        "\"A\"", "\"🏳️‍🌈\"", "\"ﬁ\""};
    return std::string(one_of(xs));
  }
  std::string other_lit() {
    // Values outside the kinds of `Ty`, used by `str_expr` as arguments of `str`. The last one
    // exceeds the finite range of a double.
    static constexpr std::array<std::string_view, 18> xs = {
        "none", "auto", "1.5", "0.0", "-2.5e3", "1pt", "2em", "50%", "1pt + 10%", "1fr", "90deg", "red",
        "rgb(\"#ff000080\")", "<lbl>", "version(1, 2)", "bytes(\"ab\")", "duration(days: 2)", "1e308 * 10.0"};
    return std::string(one_of(xs));
  }
  std::string code_text() {
    // Each entry is a string literal holding source for `eval`. One holds an unclosed parenthesis,
    // and the last calls `eval` again from inside.
    static constexpr std::array<std::string_view, 8> xs = {
        "\"1 + 2\"", "\"let x = 3; x * 2\"", "\"(a: 1).a\"", "\"*strong* _emph_\"", "\"$x^2$\"", "\"#let y = 2; #y\"",
        "\"(\"", "\"eval(\\\"1\\\")\""};
    return std::string(one_of(xs));
  }

  // ------------------------------------------------------------ expressions
  std::string expr(Ty ty, int depth) {
    // Every expression costs one unit, nested ones included, so the budget may drop below zero;
    // `spent` therefore tests for <= 0.
    --budget_;
    // Settled before the leaf test, so that `leaf` also receives a concrete kind from here.
    if (ty == Ty::Any) ty = kConcrete[std::size_t(pick(int(std::size(kConcrete))))];
    std::string e;
    if (depth <= 0 || spent()) {
      e = leaf(ty);
    } else {
      switch (ty) {
        case Ty::Int: e = int_expr(depth - 1); break;
        case Ty::Str: e = str_expr(depth - 1); break;
        case Ty::Bool: e = bool_expr(depth - 1); break;
        case Ty::Array: e = array_expr(depth - 1); break;
        case Ty::Dict: e = dict_expr(depth - 1); break;
        case Ty::Content: e = content_expr(depth - 1); break;
        case Ty::Func: e = func_expr(depth - 1); break;
        // Cannot be reached, as `Any` was replaced above; it completes the switch.
        case Ty::Any: e = leaf(Ty::Int); break;
      }
    }
    // Nested text is counted again at each level: growing `1 + 2` adds 1 and 1 for the operands
    // and 5 for the whole, 7 in all. Deep nesting thus reaches the limit sooner than the length of
    // the file suggests.
    out_size_ += e.size();
    return e;
  }

  // An expression that a method call or a field access follows.
  std::string recv(Ty ty, int depth) {
    std::string e = expr(ty, depth);
    // A space is taken as the sign of a compound expression. `a + b` becomes `(a + b)`, so a
    // following `.len()` applies to the sum and not to `b`; a plain name stays bare.
    if (e.find(' ') == std::string::npos) return e;
    return "(" + e + ")";
  }

  std::string leaf(Ty ty) {
    // Only remainder 1 tries a variable, so exhausted input gives a literal. If no variable fits,
    // the literal below is used as well.
    if (pick(3) == 1)
      if (const Var* v = var_of(ty)) return v->name;
    switch (ty) {
      case Ty::Int: return int_lit();
      case Ty::Str: return str_lit();
      case Ty::Bool: return pick(2) ? "true" : "false";
      case Ty::Array: return pick(2) ? "(1, 2, 3)" : "()";
      case Ty::Dict: return pick(2) ? "(a: 1, b: \"x\")" : "(:)";
      case Ty::Content: return pick(2) ? "[*x* y]" : "[]";
      case Ty::Func: return pick(2) ? "x => x" : "str";
      case Ty::Any: return "none";
    }
    return "none";
  }

  // A call of a function defined earlier, with the arguments it takes (mostly).
  std::string call(int depth) {
    if (fns_.empty()) return leaf(Ty::Int);
    // A copy: the arguments' expressions may define functions and move fns_.
    const Fn f = fns_[std::size_t(pick(int(fns_.size())))];
    // About one call in six draws its argument count afresh from 0 to 2, which may differ from
    // what the function takes.
    int n = chance(6) ? pick(3) : f.arity;
    std::string args;
    for (int i = 0; i < n; ++i) args += (i ? ", " : "") + expr(Ty::Any, depth);
    return f.name + "(" + args + ")";
  }

  // `d` is already one lower than the depth `expr` was given, so operands pass it on unchanged;
  // the same holds for the other `*_expr` methods. The right operand of `calc.rem` and of the
  // division comes from `int_lit` and can be 0.
  std::string int_expr(int d) {
    switch (pick(14)) {
      case 0: return int_lit();
      case 1: return cat({expr(Ty::Int, d), " + ", expr(Ty::Int, d)});
      case 2: return cat({expr(Ty::Int, d), " - ", expr(Ty::Int, d)});
      case 3: return cat({small_int(), " * ", small_int()});
      case 4: return recv(Ty::Array, d) + ".len()";
      case 5: return recv(Ty::Str, d) + ".len()";
      case 6: return cat({"calc.max(", expr(Ty::Int, d), ", ", expr(Ty::Int, d), ")"});
      case 7: return cat({"calc.rem(", expr(Ty::Int, d), ", ", int_lit(), ")"});
      case 8: return cat({"if ", expr(Ty::Bool, d), " { ", expr(Ty::Int, d), " } else { ", expr(Ty::Int, d), " }"});
      case 9: return call(d);
      case 10: return cat({recv(Ty::Array, d), ".at(", small_int(), ", default: ", expr(Ty::Int, d), ")"});
      case 11: return "int(" + expr(Ty::Any, d) + ")";
      case 12: return cat({"(", expr(Ty::Int, d), ") / ", int_lit()});
      default: return recv(Ty::Dict, d) + ".len()";
    }
  }

  std::string str_expr(int d) {
    switch (pick(15)) {
      case 0: return str_lit();
      case 1: return cat({expr(Ty::Str, d), " + ", expr(Ty::Str, d)});
      case 2: return "str(" + expr(Ty::Int, d) + ")";
      case 3: return "repr(" + expr(Ty::Any, d) + ")";
      case 4: return recv(Ty::Array, d) + ".map(str).join(\", \")";
      case 5: return recv(Ty::Str, d) + ".rev()";
      case 6: return cat({recv(Ty::Str, d), ".replace(", str_lit(), ", ", str_lit(), ")"});
      case 7: return "upper(" + expr(Ty::Str, d) + ")";
      // The index runs from 0 to 6, so it can lie beyond the end of a short string such as `"a"`.
      case 8: return cat({recv(Ty::Str, d), ".slice(", small_int(), ")"});
      case 9: return "str(type(" + expr(Ty::Any, d) + "))";
      case 10: return cat({str_lit(), " * ", small_int()});
      case 11: return cat({recv(Ty::Str, d), ".at(", small_int(), ", default: \"?\")"});
      case 12: return recv(Ty::Str, d) + ".trim()";
      case 13: return "str(" + other_lit() + ")";
      default: return recv(Ty::Str, d) + ".find(regex(\"[a-z]+\"))";
    }
  }

  std::string bool_expr(int d) {
    switch (pick(10)) {
      case 0: return pick(2) ? "true" : "false";
      case 1: return cat({expr(Ty::Int, d), " < ", expr(Ty::Int, d)});
      case 2: return cat({expr(Ty::Any, d), " == ", expr(Ty::Any, d)});
      case 3: return "not " + expr(Ty::Bool, d);
      case 4: return cat({expr(Ty::Bool, d), " and ", expr(Ty::Bool, d)});
      case 5: return cat({expr(Ty::Bool, d), " or ", expr(Ty::Bool, d)});
      case 6: return cat({expr(Ty::Int, d), " in ", expr(Ty::Array, d)});
      case 7: return cat({recv(Ty::Str, d), ".starts-with(", str_lit(), ")"});
      case 8: return cat({expr(Ty::Str, d), " in ", expr(Ty::Dict, d)});
      default: return "calc.even(" + expr(Ty::Int, d) + ")";
    }
  }

  std::string array_expr(int d) {
    switch (pick(17)) {
      // The trailing comma makes this an array of one element; without it the parentheses would
      // only group.
      case 0: return "(" + expr(Ty::Any, d) + ",)";
      case 1: return cat({"(", expr(Ty::Any, d), ", ", expr(Ty::Any, d), ", ", expr(Ty::Int, d), ")"});
      case 2: return "range(" + small_int() + ")";
      case 3: return cat({recv(Ty::Array, d), ".map(", closure(1, d), ")"});
      case 4: return cat({recv(Ty::Array, d), ".filter(", closure(1, d, Ty::Bool), ")"});
      case 5: return cat({expr(Ty::Array, d), " + ", expr(Ty::Array, d)});
      case 6: return recv(Ty::Array, d) + ".rev()";
      case 7: return recv(Ty::Array, d) + ".sorted()";
      case 8: return cat({recv(Ty::Array, d), ".slice(", small_int(), ")"});
      case 9: return cat({recv(Ty::Array, d), ".zip(", expr(Ty::Array, d), ")"});
      case 10: return recv(Ty::Array, d) + ".flatten()";
      case 11: return cat({"(..", expr(Ty::Array, d), ", ", expr(Ty::Any, d), ")"});
      case 12: return cat({recv(Ty::Str, d), ".split(", str_lit(), ")"});
      case 13: return recv(Ty::Dict, d) + ".keys()";
      // The factor stays within 0 to 3, so one repetition at most triples the array.
      case 14: return cat({expr(Ty::Array, d), " * ", std::to_string(pick(4))});
      case 15: return recv(Ty::Array, d) + ".enumerate()";
      default: return recv(Ty::Dict, d) + ".pairs()";
    }
  }

  std::string dict_expr(int d) {
    switch (pick(7)) {
      case 0: return "(:)";
      case 1: return cat({"(k: ", expr(Ty::Any, d), ", m: ", expr(Ty::Any, d), ")"});
      case 2: return cat({"(..", expr(Ty::Dict, d), ", z: ", expr(Ty::Any, d), ")"});
      case 3: return cat({expr(Ty::Dict, d), " + ", expr(Ty::Dict, d)});
      case 4: return cat({"(", expr(Ty::Str, d), ": ", expr(Ty::Any, d), ")"});
      case 5: return recv(Ty::Array, d) + ".map(x => (str(x), x)).to-dict()";
      default: return "arguments(" + expr(Ty::Any, d) + ", a: 1).named()";
    }
  }

  std::string content_expr(int d) {
    switch (pick(14)) {
      case 0: return "[" + inline_markup(d) + "]";
      case 1: return cat({"text(fill: ", std::string(pick(2) ? "red" : "blue"), ", size: ", small_int(), "pt)[", inline_markup(d), "]"});
      case 2: return "strong(" + expr(Ty::Content, d) + ")";
      case 3: return cat({"heading(level: ", std::to_string(1 + pick(3)), ", ", expr(Ty::Content, d), ")"});
      case 4: return cat({expr(Ty::Content, d), " + ", expr(Ty::Content, d)});
      case 5: return cat({"[#", atomic(d), " and #", atomic(d), "]"});
      case 6: return cat({"raw(", expr(Ty::Str, d), std::string(pick(2) ? ", lang: \"py\"" : ""), ")"});
      case 7: return cat({"list(", expr(Ty::Content, d), ", ", expr(Ty::Content, d), ")"});
      case 8: return "box(width: 1cm, " + expr(Ty::Content, d) + ")";
      case 9: return recv(Ty::Content, d) + ".fields().len() * []";
      case 10: return cat({"eval(", code_text(), std::string(pick(2) ? ", mode: \"markup\"" : ""), ")"});
      // The outer content gives `.children` a sequence to look into, and the default answers when
      // there is no first child.
      case 11: return "[#(" + expr(Ty::Content, d) + ") x].children.at(0, default: [])";
      case 12: return "context text.size";
      default: return library_call(d);
    }
  }

  std::string func_expr(int d) {
    switch (pick(7)) {
      case 0: return "x => x";
      case 1: return closure(1, d);
      case 2: return closure(2, d);
      case 3: return "(..args) => args.pos().len()";
      // A function is passed by name here, not called. Before any function is defined, the
      // built-in `upper` takes its place.
      case 4: return fns_.empty() ? "upper" : fns_[std::size_t(pick(int(fns_.size())))].name;
      case 5: return "text.with(fill: green)";
      default: return "(x, y: " + expr(Ty::Int, d) + ") => (x, y)";
    }
  }

  // One of the library's functions with arguments of any kind: the casts' error paths.
  std::string library_call(int d) {
    static constexpr std::array<std::string_view, 24> fs = {
        "str", "int", "float", "repr", "type", "array", "lower", "upper", "label", "version", "datetime",
        "duration", "rgb", "luma", "text", "strong", "emph", "raw", "align", "pad", "numbering",
        "metadata", "symbol", "calc.abs"};
    std::string f(one_of(fs));
    std::string args = expr(Ty::Any, d);
    if (pick(2)) args += ", " + expr(Ty::Any, d);
    // A named argument comes last, after the positional ones. Inside the braces its name is chosen
    // before its value, which fixes the order in which bytes are used.
    if (chance(3)) args += cat({std::string(", "), (pick(2) ? "year: " : "fill: "), expr(Ty::Any, d)});
    return f + "(" + args + ")";
  }

  std::string atomic(int d) {
    // The variable is looked up first and costs its own choice even if the second pick then turns
    // it down. Without a variable the parentheses keep a compound expression whole after the `#`
    // that callers write.
    if (const Var* v = var_of(Ty::Any); v && pick(2)) return v->name;
    return "(" + expr(Ty::Any, d) + ")";
  }

  // Names for `arity` parameters, bound in the current scope (as ints now and then).
  std::string parameters(int arity, bool some_ints) {
    // Call `push_scope` first, or the parameters stay bound after the body. With `some_ints` false
    // the pick is skipped and no byte is used.
    std::string params;
    for (int i = 0; i < arity; ++i) {
      std::string p = fresh("p");
      params += (i ? ", " : "") + p;
      bind(p, some_ints && pick(2) ? Ty::Int : Ty::Any);
    }
    return params;
  }

  // A closure of `arity` parameters whose body reads them and what is in scope.
  std::string closure(int arity, int d, Ty result = Ty::Any) {
    // The order matters: outer names are marked read-only first, then the parameters are bound,
    // which leaves those assignable. `pop_scope` is still needed although `vars_` is replaced
    // afterwards, because it also removes the mark.
    std::vector<Var> saved = capture();
    push_scope();
    std::string params = parameters(arity, true);
    // The requested result kind steers only the expression form; a block body may yield anything
    // and may contain `return`.
    std::string body = pick(3) == 0 ? "{ " + statements(d, 2, true) + " }" : expr(result, d);
    pop_scope();
    vars_ = std::move(saved);
    return (arity == 1 && pick(2) ? params : "(" + params + ")") + " => " + body;
  }

  // ------------------------------------------------------------ statements
  std::string statements(int d, int count, bool in_fn) {
    std::string out;
    int n = 1 + pick(count);
    // The first statement is written even when the limits are reached, so a body is never empty.
    for (int i = 0; i < n && !(i > 0 && spent()); ++i) {
      if (i) out += pick(2) ? "\n" : "; ";
      out += statement(d, in_fn);
    }
    return out;
  }

  // Statements of a block: what they bind is gone after it.
  std::string block(int d, int count, bool in_fn) {
    push_scope();
    std::string out = statements(d, count, in_fn);
    pop_scope();
    return out;
  }

  std::string statement(int d, bool in_fn) {
    // Depth 0 makes `expr` return a leaf, which ends the recursion through blocks and loops.
    if (d <= 0 || spent()) return expr(Ty::Any, 0);
    switch (pick(18)) {
      case 0: return expr(Ty::Any, d);
      case 1:
      case 2: return let_value(d);
      case 3: return let_function(d);
      case 4: {
        // Only variables with `own` set qualify, so a closure body does not assign to what it
        // captured. An integer is preferred, then a string, and otherwise a new variable is made.
        if (const Var* v = var_of(Ty::Int, true)) return v->name + " += " + small_int();
        if (const Var* v = var_of(Ty::Str, true)) return v->name + " += " + str_lit();
        return let_value(d);
      }
      case 5: {
        // The name is copied before expr() may bind new variables and move vars_.
        if (const Var* v = var_of(Ty::Array, true)) return cat({v->name, ".push(", expr(Ty::Any, d - 1), ")"});
        return let_value(d);
      }
      case 6: {
        if (const Var* v = var_of(Ty::Dict, true))
          return cat({v->name, ".insert(", str_lit(), ", ", expr(Ty::Any, d - 1), ")"});
        return let_value(d);
      }
      case 7: return for_loop(d, in_fn);
      case 8: return while_loop(d, in_fn);
      case 9:
        return cat({"if ", expr(Ty::Bool, d - 1), " { ", block(d - 1, 2, in_fn), " } else { ", block(d - 1, 2, in_fn), " }"});
      case 10: return set_rule(d);
      case 11: return show_rule(d);
      // The two names are not bound, so later text does not refer to them. The array can have
      // another length than the pattern, as the leaf `(1, 2, 3)` does.
      case 12: return cat({"let (", fresh("a"), ", ", fresh("b"), ") = ", expr(Ty::Array, d - 1)});
      // Outside a loop the same choice yields a string expression, and `return` below likewise
      // turns into content outside a function.
      case 13: return in_loop_ ? (pick(2) ? "break" : "continue") : expr(Ty::Str, d - 1);
      case 14: return in_fn ? "return " + expr(Ty::Any, d - 1) : expr(Ty::Content, d - 1);
      case 15: return cat({"assert(", expr(Ty::Bool, d - 1), ", message: ", str_lit(), ")"});
      case 16: return "[" + inline_markup(d - 1) + "]";
      default: return "{ " + block(d - 1, 3, in_fn) + " }";
    }
  }

  std::string let_value(int d) {
    Ty ty = kConcrete[std::size_t(pick(int(std::size(kConcrete))))];
    // Grown before the name is bound, so a value cannot mention its own variable.
    std::string value = expr(ty, d - 1);
    std::string name = fresh("v");
    bind(name, ty);
    return "let " + name + " = " + value;
  }

  std::string let_function(int d) {
    std::string name = fresh("f");
    int arity = pick(3);
    // Taken before the parameters are bound and restored after the body, so the function's name
    // ends up in the surrounding scope, with the outer variables assignable again.
    std::vector<Var> saved = capture();
    push_scope();
    std::string params = parameters(arity, false);
    if (chance(4)) params += std::string(arity ? ", " : "") + "opt: " + int_lit();
    std::string body;
    // A recursion that counts a literal down, so it ends (or meets the call-depth limit).
    if (arity == 1 && chance(5)) {
      // The last variable is the single parameter, since nothing has been bound after it. The body
      // adds 1 per level: called with 3 it recurses through 2, 1 and 0 and gives 0 + 1 + 1 + 1 =
      // 3. An argument that is no integer gives 0 at once.
      std::string p = vars_.back().name;
      body = "if type(" + p + ") != int or " + p + " <= 0 { 0 } else { " + name + "(" + p + " - 1) + 1 }";
    } else {
      body = pick(3) == 0 ? "{ " + statements(d - 1, 3, true) + " }" : expr(Ty::Any, d - 1);
    }
    pop_scope();
    vars_ = std::move(saved);
    // Registered only after the body is grown, so apart from the counted recursion above a body
    // does not call its own function.
    fns_.push_back(Fn{name, arity});
    bind(name, Ty::Func);
    return "let " + name + "(" + params + ") = " + body;
  }

  std::string for_loop(int d, bool in_fn) {
    // At most two loops nest, since run time multiplies with each level; a third becomes a plain
    // `let`.
    if (loops_ >= 2) return let_value(d);
    ++loops_;
    bool was = in_loop_;
    in_loop_ = true;
    // Grown before the loop variable exists, so it cannot refer to it. Two remainders in three
    // choose an array, and the rest is split between strings and dictionaries.
    std::string iter = pick(3) ? expr(Ty::Array, d - 1) : pick(2) ? expr(Ty::Str, d - 1) : expr(Ty::Dict, d - 1);
    push_scope();
    std::string x = fresh("i");
    std::string pattern = x;
    // One time in four the loop takes pairs apart, written like `(i4, j5)`, whatever the elements
    // turn out to be.
    if (pick(4) == 0) {
      std::string y = fresh("j");
      pattern = "(" + x + ", " + y + ")";
      bind(y, Ty::Any);
    }
    bind(x, Ty::Any);
    std::string body = statements(d - 1, 3, in_fn);
    pop_scope();
    in_loop_ = was;
    --loops_;
    return "for " + pattern + " in " + iter + " { " + body + " }";
  }

  std::string while_loop(int d, bool in_fn) {
    if (loops_ >= 2) return let_value(d);
    ++loops_;
    bool was = in_loop_;
    in_loop_ = true;
    // The counter is never bound, so the body cannot pick it as a target and reset it.
    std::string w = fresh("w");
    std::string head = "let " + w + " = 0\n";
    push_scope();
    std::string body = statements(d - 1, 3, in_fn);
    pop_scope();
    in_loop_ = was;
    --loops_;
    // The increment stands before the body, so a `continue` cannot skip it and the loop ends by
    // itself. A pick of 2 gives the bound 3 and at most three rounds. The result is two
    // statements, the `let` and the loop, so it belongs in a code block and not directly behind a
    // markup `#`.
    return head + "while " + w + " < " + std::to_string(1 + pick(6)) + " { " + w + " += 1; " + body + " }";
  }

  std::string set_rule(int d) {
    switch (pick(6)) {
      case 0: return "set text(size: " + std::to_string(1 + pick(20)) + "pt)";
      case 1: return "set text(fill: " + expr(Ty::Any, d - 1) + ")";
      case 2: return "set heading(numbering: \"1.a\")";
      case 3: return "set par(justify: " + expr(Ty::Bool, d - 1) + ")";
      case 4: return cat({"set text(lang: ", expr(Ty::Str, d - 1), ") if ", expr(Ty::Bool, d - 1)});
      default: return "set raw(lang: " + expr(Ty::Any, d - 1) + ")";
    }
  }

  std::string show_rule(int d) {
    switch (pick(6)) {
      case 0: return "show heading: set text(size: 12pt)";
      case 1: return cat({"show ", str_lit(), ": ", expr(Ty::Content, d - 1)});
      case 2: return "show: it => " + expr(Ty::Content, d - 1) + " + it";
      case 3: return "show strong: it => emph(it.body)";
      case 4: return "show heading: " + expr(Ty::Func, d - 1);
      default: return "show regex(\"[a-z]\"): it => [(#it)]";
    }
  }

  // ------------------------------------------------------------ markup
  std::string inline_markup(int d) {
    std::string out;
    int n = 1 + pick(4);
    for (int i = 0; i < n; ++i) {
      if (i) out += " ";
      // At the depth or size limit only the first three cases are open. They hold plain text and
      // do not recurse, which ends the nesting of markup.
      switch (d <= 0 || spent() ? pick(3) : pick(12)) {
        case 0: out += "word"; break;
        case 1: out += "*bold*"; break;
        case 2: out += "_it_"; break;
        case 3: out += "`co de`"; break;
        case 4: out += "$x^2 + y_1$"; break;
        case 5: out += "#" + atomic(d - 1); break;
        // Labels and the references below share the names l0 to l2, so a reference may find one
        // label, several or none.
        case 6: out += "<l" + std::to_string(pick(3)) + ">"; break;
        case 7: out += "@l" + std::to_string(pick(3)); break;
        case 8: out += "\"quoted\" -- it's..."; break;
        case 9: out += "#[" + inline_markup(d - 1) + "]"; break;
        case 10: out += "\\# \\u{41} ~"; break;
        default: out += "#strong[" + inline_markup(d - 1) + "]"; break;
      }
    }
    return out;
  }

  // One line (or block) of a markup file.
  std::string markup_line(int d, int libs) {
    // Code forms get a leading `#`, since these lines stand in markup. `while_loop` can be reached
    // only through code in braces.
    switch (pick(16)) {
      case 0: return inline_markup(d);
      case 1: return "= " + inline_markup(d - 1);
      case 2: return cat({"- ", inline_markup(d - 1), "\n  - ", inline_markup(d - 1)});
      case 3: return "+ " + inline_markup(d - 1);
      case 4: return "/ Term: " + inline_markup(d - 1);
      case 5: return "```py\nprint(1)\n```";
      case 6: return "#" + let_value(d);
      case 7: return "#" + let_function(d);
      case 8: return "#" + set_rule(d);
      case 9: return "#" + show_rule(d);
      case 10: return "#{\n" + block(d, 4, false) + "\n}";
      case 11: return import_line(libs);
      case 12: return cat({"#if ", expr(Ty::Bool, d - 1), " [", inline_markup(d - 1), "] else [", inline_markup(d - 1), "]"});
      case 13: {
        std::string body;
        // Raises the count so that loops in code inside the body nest less deeply. `in_loop_` is
        // left alone, so this loop does not by itself enable `break` or `continue`.
        ++loops_;
        push_scope();
        std::string x = fresh("i");
        bind(x, Ty::Any);
        body = inline_markup(d - 1);
        pop_scope();
        --loops_;
        // The iterable is grown after the scope is closed, so it cannot use the loop variable,
        // although it is written before the body.
        return "#for " + x + " in " + expr(Ty::Array, d - 1) + " [" + body + " #" + x + "]";
      }
      case 14: return "$ sum_(i=0)^n i/2 $";
      default: return "#(" + expr(Ty::Content, d) + ")";
    }
  }

  // An import or include of one of the virtual files (or of a missing one, or of the
  // importing file itself).
  std::string import_line(int libs) {
    // Without libraries this is the only outcome, so a lone main file can still include itself or
    // ask for a missing file.
    if (libs == 0 || chance(8)) return pick(2) ? "#import \"/missing.smk\"" : "#include \"/main.smk\"";
    // `libs` must not exceed the number of entries in `exports_`. A library passes its own index,
    // so library 2 can pick 0 or 1 here.
    int k = pick(libs);
    const std::vector<Var>& exported = exports_[std::size_t(k)];
    switch (pick(4)) {
      case 0: {
        std::string m = fresh("m");
        bind(m, Ty::Any);
        return "#import \"" + lib_path(k) + "\" as " + m;
      }
      case 1: {
        // Imported names join `vars_` with their kinds, so later expressions can use them.
        // Functions among them are not added to `fns_`, so `call` does not choose them.
        for (const Var& v : exported) bind(v.name, v.ty);
        return "#import \"" + lib_path(k) + "\": *";
      }
      case 2: return "#include \"" + lib_path(k) + "\"";
      default: {
        if (exported.empty()) return "#import \"" + lib_path(k) + "\"";
        const Var& v = exported[std::size_t(pick(int(exported.size())))];
        std::string alias = fresh("r");
        bind(alias, v.ty);
        return "#import \"" + lib_path(k) + "\": " + v.name + " as " + alias;
      }
    }
  }

  std::string file_body(int libs, int lines) {
    // Both limits start afresh for each file, so a large library does not starve the main file.
    out_size_ = 0;
    budget_ = 160;
    std::string out;
    int n = 1 + pick(lines);
    for (int i = 0; i < n && !(i > 0 && spent()); ++i) {
      out += markup_line(3, libs);
      // One line in three is followed by a blank line, which ends the paragraph.
      out += pick(3) ? "\n" : "\n\n";
    }
    return out;
  }

  // A virtual file: definitions (and text), importing only the files before it, except
  // now and then the one after it, which makes a cycle.
  std::string library(int k) {
    // Names of an earlier file are visible only through an import, so the scope starts empty.
    // `exports_` and the name counter are kept.
    vars_.clear();
    marks_.clear();
    fns_.clear();
    std::string out;
    if (k > 0 && pick(2)) out += import_line(k) + "\n";
    // For the last library this path is not in the program: with two libraries, lib1 would ask for
    // `/lib2.smk`.
    if (chance(10)) out += "#import \"" + lib_path(k + 1) + "\"\n";
    // Measured after the leading import, so names from that line are not exported. Names bound
    // inside blocks are gone by the end of the body, which leaves the top-level ones.
    std::size_t first = vars_.size();
    out += file_body(k, 5);
    std::vector<Var> exported(vars_.begin() + std::ptrdiff_t(first), vars_.end());
    exports_.push_back(std::move(exported));
    return out;
  }

  std::string main_file(int libs) {
    vars_.clear();
    marks_.clear();
    fns_.clear();
    return file_body(libs, 8);
  }

  // A view, not a copy: the caller's bytes must outlive the generator.
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  int budget_ = 0;
  std::size_t out_size_ = 0;
  int next_name_ = 0;
  // Loops around the text now being grown, counting those in markup, whereas `in_loop_` tells
  // whether `break` and `continue` may be written.
  int loops_ = 0;
  bool in_loop_ = false;
  std::vector<Var> vars_;
  // The length of `vars_` at the start of each open scope, innermost last.
  std::vector<std::size_t> marks_;
  // Emptied per file, not at the end of a scope, so a call may name a function whose block is
  // over.
  std::vector<Fn> fns_;
  // Indexed by library number, which holds because `library` appends one entry per call, in order.
  std::vector<std::vector<Var>> exports_;
};

constexpr std::string_view kFileMarker = "//file ";

}  // namespace

FuzzProgram generate_program(std::span<const std::uint8_t> choices) { return Generator(choices).program(); }

// Text before the first marker line belongs to `/main.smk`. From `//\nA\n//file lib0.smk\nB` come
// a main file with `//\nA\n` and `/lib0.smk` with `B`; the marker line itself is dropped.
FuzzProgram program_from_text(std::string_view text) {
  FuzzProgram out;
  out.files.push_back({"/main.smk", ""});
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    // Without a further newline the position moves one past the end, which stops the loop. A text
    // ending in a newline gets one more pass over an empty line, which adds nothing.
    std::size_t next = end == std::string_view::npos ? text.size() + 1 : end + 1;
    std::string_view line = text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
    if (line.starts_with(kFileMarker)) {
      out.files.push_back({"/" + std::string(line.substr(kFileMarker.size())), ""});
    } else {
      out.files.back().second += line;
      // Added only where the input had one, so a last line without a newline stays that way.
      if (end != std::string_view::npos) out.files.back().second += '\n';
    }
    at = next;
  }
  return out;
}

// The first file is written without its path, because `program_from_text` names it `/main.smk`
// anyway. The fuzz target reads an input as program text only if it starts with `//`; other text
// is taken as choice bytes.
std::string program_to_text(const FuzzProgram& program) {
  std::string out;
  for (std::size_t i = 0; i < program.files.size(); ++i) {
    const auto& [path, text] = program.files[i];
    if (i) {
      // A marker counts only at the start of a line, so a file without a final newline gets one
      // here and has it after being read back.
      if (!out.empty() && out.back() != '\n') out += '\n';
      out += std::string(kFileMarker) + path.substr(1) + "\n";
    }
    out += text;
  }
  return out;
}

}  // namespace setmark::fuzz
