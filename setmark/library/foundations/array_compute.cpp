/*
 * Computes new arrays and values from the items of an array, either with the value operators or by
 * calling a script function. Folding, joining, mapping and deduplication take their array by value
 * and feed it through consume, which moves the items out when the buffer is not shared. consume
 * has no result of its own, so the callbacks store an error in a captured optional and return
 * false, and the caller must test that optional before it uses the partial result. Predicates go
 * through test_item, which insists on a bool.
 */
#include "library/foundations/array_compute.hpp"

#include <fmt/format.h>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/array.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/ops.hpp"
#include "utils/memory_budget.hpp"

namespace setmark {

namespace {

// Hands each item to f in order: moved out of a uniquely held buffer, else copied.
// f returns false to stop early; the items not taken are released with the array.
template <class F>
void consume(Array& a, F&& f) {
  // Moving is allowed only for a buffer with no other holder, since another holder would see
  // emptied items. Afterwards the array keeps its length but its items are moved from, so the
  // callers here read the size beforehand and do not use the items again.
  if (a.is_unique()) {
    std::span<ScriptValue> items = a.as_mut_span();
    for (auto& item : items)
      if (!f(std::move(item))) return;
  } else {
    // The explicit ScriptValue(item) makes the copy, so f owns its argument in both branches and
    // can move it on without knowing which one ran.
    for (const auto& item : a)
      if (!f(ScriptValue(item))) return;
  }
}

// array_map moves its item in, while test_item and the key calls pass a reference and so copy,
// because the item is still needed after the call.
CowVec<ScriptValue> one_arg(ScriptValue v) {
  CowVec<ScriptValue> args;
  args.reserve(1);
  args.push_back(std::move(v));
  return args;
}
// The order is what the script function sees: the accumulated value first, then the item, for fold
// and reduce alike.
CowVec<ScriptValue> two_args(ScriptValue a, ScriptValue b) {
  CowVec<ScriptValue> args;
  args.reserve(2);
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return args;
}

// Calls a predicate and casts its result to a bool.
Result<bool> test_item(const ScriptCallable& f, const ScriptValue& item) {
  auto r = f(one_arg(item));
  if (!r) return std::unexpected(std::move(r.error()));
  // There is no truthiness: a predicate that returns 1 or none fails with a cast mismatch, placed
  // at the function's own span.
  if (const bool* b = r->get_if<bool>()) return *b;
  return std::unexpected(
      hinted_error_at(f.span, cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Bool), *r)));
}

}  // namespace

DiagnosticList hinted_error_at(Span span, const HintedMessage& m) {
  SourceDiagnostic d = SourceDiagnostic::error(span, m.message.view());
  for (const auto& h : m.hints) d.hints.push_back(h);
  DiagnosticList list;
  list.push_back(std::move(d));
  return list;
}

namespace {

// Folds the items with `combine` from the first on; an empty array gives the default or
// `empty_message`.
template <class Combine>
OpResult<ScriptValue> fold_items(Array a, std::optional<ScriptValue> dflt, const char* empty_message,
                                 Combine combine) {
  // The emptiness test must come first, because the final return dereferences acc, which only a
  // first item sets. The default stands in for an empty array and is not combined with items, so 1
  // and 2 with a default of 10 still sum to 3.
  if (a.empty()) {
    if (dflt) return std::move(*dflt);
    return value_error(empty_message);
  }
  // Starting unset lets the first item become the start value without passing through combine.
  // Adding 1, 2, 3 makes it 1, then 3, then 6, and a one-item array returns its item as it is,
  // whatever its type.
  std::optional<ScriptValue> acc;
  std::optional<HintedMessage> failure;
  consume(a, [&](ScriptValue item) {
    if (!acc) {
      acc = std::move(item);
      return true;
    }
    auto r = combine(std::move(*acc), std::move(item));
    if (!r) {
      failure = std::move(r.error());
      return false;
    }
    acc = std::move(*r);
    return true;
  });
  // combine received acc by move, so after a failure acc holds nothing usable and the error has to
  // be returned before it is read.
  if (failure) return std::unexpected(std::move(*failure));
  return std::move(*acc);
}

}  // namespace

OpResult<ScriptValue> array_sum(Array a, std::optional<ScriptValue> dflt, DeprecationSink& sink) {
  return fold_items(std::move(a), std::move(dflt), "cannot calculate sum of empty array with no default",
                    [&](ScriptValue x, ScriptValue y) { return add_values(std::move(x), std::move(y), sink); });
}

OpResult<ScriptValue> array_product(Array a, std::optional<ScriptValue> dflt) {
  return fold_items(std::move(a), std::move(dflt), "cannot calculate product of empty array with no default",
                    [](ScriptValue x, ScriptValue y) { return mul_values(std::move(x), std::move(y)); });
}

OpResult<ScriptValue> array_join(Array a, std::optional<ScriptValue> separator,
                                 std::optional<ScriptValue> last, DeprecationSink& sink) {
  ScriptValue sep = separator ? std::move(*separator) : ScriptValue::none();
  ScriptValue acc = ScriptValue::none();
  std::optional<HintedMessage> failure;
  // n is fixed before consume runs, and i counts the items already joined, so i + 1 == n marks the
  // final item.
  std::size_t n = a.size(), i = 0;
  consume(a, [&](ScriptValue item) {
    if (i > 0) {
      // The final gap occurs at most once, so `last` can be moved while sep is copied for each
      // other gap. Joining a, b, c with ", " and a last of " and " gives "a, b and c"; with two
      // items only `last` is used.
      ScriptValue gap = (i + 1 == n && last) ? std::move(*last) : sep;
      auto r = join_values(std::move(acc), std::move(gap), sink);
      if (!r) {
        failure = std::move(r.error());
        return false;
      }
      acc = std::move(*r);
    }
    auto r = join_values(std::move(acc), std::move(item), sink);
    if (!r) {
      failure = std::move(r.error());
      return false;
    }
    acc = std::move(*r);
    ++i;
    return true;
  });
  if (failure) return std::unexpected(std::move(*failure));
  return acc;
}

Array array_intersperse(Array a, const ScriptValue& separator) {
  Array out;
  // Without this return, 2 * 0 - 1 would wrap to the largest size_t in the reserve. Three items
  // give 5 entries, two of them separators.
  if (a.empty()) return out;
  out.reserve(2 * a.size() - 1);
  bool first = true;
  consume(a, [&](ScriptValue item) {
    if (!first) out.push_back(separator);
    first = false;
    out.push_back(std::move(item));
    return true;
  });
  return out;
}

Result<Array> array_zip(const Array& a, std::span<const std::pair<Array, Span>> others,
                        bool exact) {
  Array out;
  // With nothing to zip against, each item becomes a row of length one, so the result is still an
  // array of arrays.
  if (others.empty()) {
    out.reserve(a.size());
    for (const auto& item : a) out.push_back(ScriptValue(array_from_slice({&item, 1})));
    return out;
  }
  if (others.size() == 1) {
    const auto& [other, span] = others[0];
    if (exact && other.size() != a.size())
      return fail(span, fmt::format("second array has different length ({}) from first array ({})",
                                    other.size(), a.size()));
  } else if (exact) {
    // With several arrays each mismatch is collected at its own span, so one call reports all the
    // wrong arrays together.
    DiagnosticList errors;
    for (const auto& [other, span] : others)
      if (other.size() != a.size())
        errors.push_back(SourceDiagnostic::error(
            span, fmt::format("array has different length ({}) from first array ({})",
                              other.size(), a.size())));
    if (!errors.empty()) return std::unexpected(std::move(errors));
  }
  // Without `exact` the shortest array sets the row count: lengths 4, 2 and 3 give two rows. With
  // `exact` the lengths are equal by now and the minimum changes nothing. Either way the indexing
  // below stays in range.
  std::size_t n = a.size();
  for (const auto& o : others) n = std::min(n, o.first.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Array row;
    row.reserve(others.size() + 1);
    row.push_back(a[i]);
    for (const auto& o : others) row.push_back(o.first[i]);
    out.push_back(ScriptValue(std::move(row)));
  }
  return out;
}

OpResult<Array> array_flatten(const Array& a) {
  // An explicit stack of (array, next position): nesting depth costs no native stack. The
  // first walk counts the items (stopping past the budget), the second copies them.
  auto walk = [&](auto&& leaf) {
    std::vector<std::pair<const Array*, std::size_t>> stack{{&a, 0}};
    while (!stack.empty()) {
      auto& [arr, pos] = stack.back();
      if (pos == arr->size()) {
        stack.pop_back();
        continue;
      }
      // pos must advance before the inner array is pushed: emplace_back may reallocate the stack
      // and leave arr and pos dangling, and the outer array has to resume behind this item. item
      // refers into the array, not into the stack, so it stays valid.
      const ScriptValue& item = (*arr)[pos++];
      if (const Array* inner = item.get_if<Array>())
        stack.emplace_back(inner, 0);
      else if (!leaf(item))
        return false;
    }
    return true;
  };
  std::uint64_t count = 0;
  // The count rises before the test, so the walk ends at the first item that does not fit, before
  // anything is copied. Empty inner arrays add nothing to it.
  if (!walk([&](const ScriptValue&) { return array_fits_budget(++count); })) return value_error(kArrayTooLarge);
  Array out;
  out.reserve(std::size_t(count));
  walk([&](const ScriptValue& item) {
    out.push_back(item);
    return true;
  });
  return out;
}

Array array_rev(const Array& a) {
  Array out;
  out.reserve(a.size());
  // The index runs from size down to 1 and is used as i - 1, because an unsigned index could not
  // drop below zero to end the loop.
  for (std::size_t i = a.size(); i > 0; --i) out.push_back(a[i - 1]);
  return out;
}

Array array_split(const Array& a, const ScriptValue& at, DeprecationSink& sink) {
  Array out;
  Array piece;
  for (const auto& item : a) {
    if (values_equal(item, at, sink)) {
      out.push_back(ScriptValue(std::move(piece)));
      piece = Array();
    } else {
      piece.push_back(item);
    }
  }
  // The last piece is added even when empty, so k matches give k + 1 pieces: 1, 0, 2, 0 split at 0
  // gives (1), (2) and (). An empty array gives one empty piece.
  out.push_back(ScriptValue(std::move(piece)));
  return out;
}

Array array_chunks(const Array& a, std::size_t n, bool exact) {
  Array out;
  // A step of zero would never advance the loop below.
  if (n == 0) return out;
  for (std::size_t i = 0; i < a.size(); i += n) {
    std::size_t len = std::min(n, a.size() - i);
    // Only the last chunk can be short. Five items with n = 2 give lengths 2, 2 and 1, and `exact`
    // drops the 1.
    if (len < n && exact) break;
    out.push_back(ScriptValue(array_from_slice(a.as_span().subspan(i, len))));
  }
  return out;
}

OpResult<Array> array_windows(const Array& a, std::size_t n) {
  Array out;
  // Turning away n > size also keeps the unsigned a.size() - n + 1 from wrapping. Four items with
  // n = 2 give 4 - 2 + 1 = 3 windows, so the budget test sees 6 values.
  if (n == 0 || n > a.size()) return out;
  // Every window holds its own copy of n items.
  if (!fits_memory_budget(std::uint64_t(a.size() - n + 1) * n, sizeof(ScriptValue)))
    return value_error(kArrayTooLarge);
  out.reserve(a.size() - n + 1);
  for (std::size_t i = 0; i + n <= a.size(); ++i)
    out.push_back(ScriptValue(array_from_slice(a.as_span().subspan(i, n))));
  return out;
}

OpResult<Array> array_enumerate(const Array& a, std::int64_t start) {
  Array out;
  out.reserve(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int64_t index;
    // The range test comes first so that the cast of i is exact. Overflow is checked per item: a
    // start of INT64_MAX works for one item and fails at the second.
    if (i > std::size_t(INT64_MAX) || __builtin_add_overflow(start, std::int64_t(i), &index))
      return value_error("array index is too large");
    Array pair;
    pair.reserve(2);
    pair.push_back(ScriptValue(index));
    pair.push_back(a[i]);
    out.push_back(ScriptValue(std::move(pair)));
  }
  return out;
}

bool array_contains(const Array& a, const ScriptValue& v, DeprecationSink& sink) {
  for (const auto& item : a)
    if (values_equal(item, v, sink)) return true;
  return false;
}

Result<Array> array_dedup(Array a, const ScriptCallable* key, DeprecationSink& sink) {
  auto key_of = [&](const ScriptValue& x) -> Result<ScriptValue> {
    if (!key) return x;
    return (*key)(one_arg(x));
  };
  Array kept;
  kept.reserve(a.size());
  std::optional<DiagnosticList> failure;
  consume(a, [&](ScriptValue x) {
    auto kx = key_of(x);
    if (!kx) {
      failure = std::move(kx.error());
      return false;
    }
    bool dup = false;
    // Keys are not stored, so each new item asks the key function again for the kept items until
    // one matches. Three items with distinct keys cost 1 + 2 + 3 = 6 calls.
    for (const auto& y : kept) {
      auto ky = key_of(y);
      if (!ky) {
        failure = std::move(ky.error());
        return false;
      }
      if (values_equal(*kx, *ky, sink)) {
        dup = true;
        break;
      }
    }
    if (!dup) kept.push_back(std::move(x));
    return true;
  });
  if (failure) return std::unexpected(std::move(*failure));
  return kept;
}

void stable_sort_values(std::span<ScriptValue> items,
                        const std::function<bool(const ScriptValue&, const ScriptValue&)>& less) {
  std::size_t n = items.size();
  if (n < 2) return;
  // Short inputs are sorted by insertion, without a buffer. Swapping only on a strict less keeps
  // equal items in order, and j falls with each swap, so this branch ends whatever the comparison
  // answers.
  if (n <= 20) {
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t j = i; j > 0 && less(items[j], items[j - 1]); --j)
        std::swap(items[j], items[j - 1]);
    }
    return;
  }
  // Bottom-up merge: every loop is bounded by the lengths, so an inconsistent
  // comparison only changes the order, never the termination.
  std::vector<ScriptValue> buf(n);
  std::span<ScriptValue> src = items;
  std::span<ScriptValue> dst(buf);
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      // The minimums clip the last runs: for n = 21 and width 16 the runs are 0 to 16 and 16 to
      // 21. Where no right run is left, mid equals hi and the left run is just moved across.
      std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        // The right item goes first only if it is strictly less; on a tie the left one wins, which
        // is what makes the merge stable.
        if (less(src[j], src[i]))
          dst[k++] = std::move(src[j++]);
        else
          dst[k++] = std::move(src[i++]);
      }
      while (i < mid) dst[k++] = std::move(src[i++]);
      while (j < hi) dst[k++] = std::move(src[j++]);
    }
    std::swap(src, dst);
  }
  // The two buffers swap roles after each pass, so an odd number of passes leaves the result in
  // buf. For 21 items the widths 1, 2, 4, 8 and 16 make five passes, and the items must be moved
  // back.
  if (src.data() != items.data())
    for (std::size_t i = 0; i < n; ++i) items[i] = std::move(src[i]);
}

Result<Array> array_sorted(Array a, const ScriptCallable* key, Span call_span) {
  // This returns before any key call, so a key function that would fail goes unnoticed for fewer
  // than two items.
  if (a.size() < 2) return a;
  std::optional<DiagnosticList> failure;
  // A comparison can only answer a bool, so errors go into failure, where the first one is kept.
  // After an error the sort carries on and may call the key function again.
  auto less = [&](const ScriptValue& x, const ScriptValue& y) -> bool {
    ScriptValue kx, ky;
    if (key) {
      auto rx = (*key)(one_arg(x));
      auto ry = (*key)(one_arg(y));
      if (!rx || !ry) {
        if (!failure) failure = !rx ? std::move(rx.error()) : std::move(ry.error());
        return false;
      }
      kx = std::move(*rx);
      ky = std::move(*ry);
    }
    auto ord = compare_values(key ? kx : x, key ? ky : y);
    if (!ord) {
      if (!failure) failure = attach_root_hints(call_span, ord.error().message.view());
      return false;
    }
    return *ord == std::strong_ordering::less;
  };
  stable_sort_values(a.as_mut_span(), less);
  if (failure) return std::unexpected(std::move(*failure));
  return a;
}

// An empty array gives true, and the first false ends the loop, so later items are not tested.
Result<bool> array_all(const Array& a, const ScriptCallable& test) {
  for (const auto& item : a) {
    auto r = test_item(test, item);
    if (!r) return r;
    if (!*r) return false;
  }
  return true;
}

Result<bool> array_any(const Array& a, const ScriptCallable& test) {
  for (const auto& item : a) {
    auto r = test_item(test, item);
    if (!r) return r;
    if (*r) return true;
  }
  return false;
}

// The outer result carries errors and the inner optional says whether anything matched, so a found
// item that is itself none stays distinct from no match.
Result<std::optional<ScriptValue>> array_find(const Array& a, const ScriptCallable& searcher) {
  for (const auto& item : a) {
    auto r = test_item(searcher, item);
    if (!r) return std::unexpected(std::move(r.error()));
    if (*r) return std::optional<ScriptValue>(item);
  }
  return std::optional<ScriptValue>();
}

Result<std::optional<std::int64_t>> array_position(const Array& a,
                                                   const ScriptCallable& searcher) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto r = test_item(searcher, a[i]);
    if (!r) return std::unexpected(std::move(r.error()));
    if (*r) return std::optional<std::int64_t>(std::int64_t(i));
  }
  return std::optional<std::int64_t>();
}

Result<Array> array_filter(const Array& a, const ScriptCallable& test) {
  Array out;
  for (const auto& item : a) {
    auto r = test_item(test, item);
    if (!r) return std::unexpected(std::move(r.error()));
    if (*r) out.push_back(item);
  }
  return out;
}

Result<Array> array_map(Array a, const ScriptCallable& mapper) {
  Array out;
  out.reserve(a.size());
  std::optional<DiagnosticList> failure;
  consume(a, [&](ScriptValue item) {
    auto r = mapper(one_arg(std::move(item)));
    if (!r) {
      failure = std::move(r.error());
      return false;
    }
    out.push_back(std::move(*r));
    return true;
  });
  if (failure) return std::unexpected(std::move(*failure));
  return out;
}

Result<ScriptValue> array_fold(Array a, ScriptValue init, const ScriptCallable& folder) {
  ScriptValue acc = std::move(init);
  std::optional<DiagnosticList> failure;
  consume(a, [&](ScriptValue item) {
    // acc is moved into the call and refilled from its result. With init 1, items 2 and 3 and a
    // folder that adds, the calls are (1, 2) and (3, 3), giving 6; an empty array returns init
    // without a call.
    auto r = folder(two_args(std::move(acc), std::move(item)));
    if (!r) {
      failure = std::move(r.error());
      return false;
    }
    acc = std::move(*r);
    return true;
  });
  if (failure) return std::unexpected(std::move(*failure));
  return acc;
}

Result<ScriptValue> array_reduce(Array a, const ScriptCallable& reducer) {
  if (a.empty()) return ScriptValue::none();
  std::optional<ScriptValue> acc;
  std::optional<DiagnosticList> failure;
  consume(a, [&](ScriptValue item) {
    // The first item serves as the start value, so n items cost n - 1 calls and a single item
    // comes back without the reducer being called.
    if (!acc) {
      acc = std::move(item);
      return true;
    }
    auto r = reducer(two_args(std::move(*acc), std::move(item)));
    if (!r) {
      failure = std::move(r.error());
      return false;
    }
    acc = std::move(*r);
    return true;
  });
  if (failure) return std::unexpected(std::move(*failure));
  return std::move(*acc);
}

}  // namespace setmark
