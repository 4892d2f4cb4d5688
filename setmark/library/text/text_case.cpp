/*
 * Converts the case of strings and offers it to scripts as lower and upper, along with locate.
 * Both case natives go through one helper, which casts the argument, rejects leftovers and then
 * converts. Strings are converted at once by ICU, by way of UTF-16. Content is passed to a styler
 * hook, and locate passes its whole call to another hook. Until a hook is installed, the calls
 * that need it return an error.
 */
#include "library/text/text_case.hpp"

#include <atomic>

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/param_desc.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// Both hooks start out null, so each reader must test the pointer. The release store in the setter
// pairs with the acquire load at the call, so a thread that sees the pointer also sees what was
// written before it was installed.
std::atomic<ContentCaseStyler> g_styler{nullptr};
std::atomic<LocateRoutine> g_locate{nullptr};

// UTF-16 never needs more units than UTF-8 has bytes: two bytes of "é" make one unit, and four
// bytes of an emoji make two. The extra unit leaves room for the terminator. Malformed input
// becomes U+FFFD instead of failing.
std::u16string to_utf16(std::string_view text) {
  std::u16string out(text.size() + 1, u'\0');
  int32_t len = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &len, text.data(),
                       int32_t(text.size()), 0xFFFD, nullptr, &err);
  invariant(U_SUCCESS(err), "utf-16 conversion failed");
  out.resize(std::size_t(len));
  return out;
}

// One UTF-16 unit takes at most three bytes, and a surrogate pair takes four for its two units, so
// this buffer is large enough at the first try.
std::string to_utf8(const std::u16string& text) {
  std::string out(text.size() * 3 + 1, '\0');
  int32_t len = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), int32_t(out.size()), &len, reinterpret_cast<const UChar*>(text.data()),
              int32_t(text.size()), &err);
  invariant(U_SUCCESS(err), "utf-8 conversion failed");
  out.resize(std::size_t(len));
  return out;
}

// Shared by the parameter descriptions and the cast error, so that both name the same kinds.
AcceptedInput str_or_content_input() {
  return accepted_union({AcceptedInput::of_kind(ValueKind::Str), AcceptedInput::of_kind(ValueKind::Content)});
}

ParameterList lower_params() {
  return {param_positional(str_or_content_input(), "text", "The text to convert to lowercase.")};
}
ParameterList upper_params() {
  return {param_positional(str_or_content_input(), "text", "The text to convert to uppercase.")};
}
ParameterList locate_params() {
  return {param_positional(accepted_union({AcceptedInput::of_kind(ValueKind::Label),
                                           AcceptedInput::of_kind(ValueKind::Function)}),
                           "selector",
                           "A selector that should match exactly one element. This element will be located: "
                           "especially useful together with `here` and with the location of a queried element.")};
}

constexpr std::string_view kLowerDocs =
    "Converts a string or content to lowercase.\n\n```example\n#lower(\"ABC\") \\\n#lower[*My Text*] \\\n"
    "#lower[already low]\n```";
constexpr std::string_view kUpperDocs =
    "Converts a string or content to uppercase.\n\n```example\n#upper(\"abc\") \\\n#upper[*my text*] \\\n"
    "#upper[ALREADY HIGH]\n```";
constexpr std::string_view kLocateDocs =
    "Determines the location of an element in the document.\n\nThe selector must match exactly one "
    "element; its `location` is returned, from which the physical `page` number and the `position` "
    "can be read. Needs a `context` block.";

const NativeFunctionRecord kLower{lower_native, "lower", "Lowercase", kLowerDocs, {}, {}, lower_params, nullptr, false};
const NativeFunctionRecord kUpper{upper_native, "upper", "Uppercase", kUpperDocs, {}, {}, upper_params, nullptr, false};
const NativeFunctionRecord kLocate{locate_native, "locate", "Locate", kLocateDocs, {}, {}, locate_params, nullptr, true};

// The text is taken first, so whatever then remains is surplus and is reported before any
// conversion starts.
Result<ScriptValue> case_native(Arguments& args, TextCase c) {
  auto text = require_positional<cast_str_or_content>(args, "text");
  if (!text) return std::unexpected(std::move(text.error()));
  Span span = args.span;
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  return text_case_convert(std::move(*text), c, span);
}

}  // namespace

std::string case_convert_str(TextCase c, std::string_view text) {
  std::u16string src = to_utf16(text);
  // Conversion can lengthen the text, so there are 8 spare units and a second try. Nine "ß" in
  // upper case need 18 units but get 17: the first try overflows, and the second has 19.
  std::u16string dst(src.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    auto* d = reinterpret_cast<UChar*>(dst.data());
    auto* s = reinterpret_cast<const UChar*>(src.data());
    int32_t n = c == TextCase::Upper ? u_strToUpper(d, int32_t(dst.size()), s, int32_t(src.size()), "", &err)
                                     : u_strToLower(d, int32_t(dst.size()), s, int32_t(src.size()), "", &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU still returns the full length needed, so n is exact for the retry; the
      // added unit is for the terminator.
      dst.assign(std::size_t(n) + 1, u'\0');
      continue;
    }
    invariant(U_SUCCESS(err), "case conversion failed");
    dst.resize(std::size_t(n));
    return to_utf8(dst);
  }
  fatal("case conversion did not fit");
}

// Takes the value by copy or move, since content is moved out of it. A symbol is turned into text
// by the string cast, whose own error is passed on.
CastResult<StrOrContent> cast_str_or_content(ScriptValue v) {
  if (v.is<Str>() || v.is<Symbol>()) {
    auto s = cast_str(v);
    if (!s) return std::unexpected(s.error());
    return StrOrContent(std::move(*s));
  }
  if (v.is<Content>()) return StrOrContent(std::move(v.as_mut<Content>()));
  if (v.is<NoneValue>()) {
    // Without this hook, none falls through to the mismatch error below. The value is moved only
    // once the hook is known to exist, so it is still intact for that message.
    if (auto hook = cast_hooks().cast_content) {
      auto c = hook(std::move(v));
      if (!c) return std::unexpected(c.error());
      return StrOrContent(std::move(*c));
    }
  }
  return std::unexpected(cast_mismatch_error(str_or_content_input(), v));
}

// The span is used just for the error about a missing styler; converting a string cannot return an
// error here.
Result<ScriptValue> text_case_convert(StrOrContent text, TextCase c, Span span) {
  if (auto s = std::get_if<Str>(&text)) return ScriptValue(Str(case_convert_str(c, s->view())));
  auto styler = g_styler.load(std::memory_order_acquire);
  if (!styler) return fail(span, "case conversion of content needs the text library, which is not built yet");
  return ScriptValue(styler(std::move(std::get<Content>(text)), c));
}

void set_content_case_styler(ContentCaseStyler styler) { g_styler.store(styler, std::memory_order_release); }
void set_locate_routine(LocateRoutine routine) { g_locate.store(routine, std::memory_order_release); }

Result<ScriptValue> lower_native(EngineContext&, const CallContext&, Arguments& args) {
  return case_native(args, TextCase::Lower);
}
Result<ScriptValue> upper_native(EngineContext&, const CallContext&, Arguments& args) {
  return case_native(args, TextCase::Upper);
}

Result<ScriptValue> locate_native(EngineContext& engine, const CallContext& context, Arguments& args) {
  // The arguments are passed on untouched, so taking and checking them is up to the routine.
  auto routine = g_locate.load(std::memory_order_acquire);
  if (!routine) return fail(args.span, "locate needs the introspection library, which is not built yet");
  return routine(engine, context, args);
}

const NativeFunctionRecord& lower_record() { return kLower; }
const NativeFunctionRecord& upper_record() { return kUpper; }
const NativeFunctionRecord& locate_record() { return kLocate; }

}  // namespace setmark
