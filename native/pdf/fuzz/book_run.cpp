/*
 * Judges books in forked children and shrinks a failing book by greedy trial. A child writes its
 * counts and findings as tab-separated lines to a pipe; the parent joins them with the exit status
 * into a Verdict, so a crash or a timeout becomes a finding like the others. For shrinking, a list
 * of edits is made from the current book, each edit copying the book and taking something out of
 * it. Batches of edited books go through the same children, and the first that still satisfies the
 * caller's predicate becomes the current book. The edits are then listed anew, since their indexes
 * and byte offsets fit only the book they were made from.
 */
#include "pdf/fuzz/book_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "fuzz/child_pipe.hpp"

namespace proselane::pdf::fuzz {
namespace {


using Child = setmark::fuzz::ChildPipe;

// The child writes only after the whole check. One that dies earlier leaves no counts, and its
// verdict holds just the crash or the timeout.
Child launch(const Json& book, unsigned time_limit) {
  return setmark::fuzz::fork_child([&](int fd) {
    // Set in the child, so that SIGALRM ends this one check and not the run; verdict_of tells it
    // from other signals.
    if (time_limit) ::alarm(time_limit);
    BookCheck c = check_book(book);
    std::string text = "characters\t" + std::to_string(c.characters) + "\npages\t" + std::to_string(c.pages) + "\n";
    // One finding to a line, the kind before the first tab. A kind must not be named "characters"
    // or "pages", which verdict_of reads as counts.
    for (const Finding& f : c.findings) text += f.kind + "\t" + setmark::fuzz::clip_line(f.detail, 700) + "\n";
    setmark::fuzz::write_all(fd, text);
  });
}

using setmark::fuzz::read_all;

Verdict verdict_of(const std::string& text, int status, const Child& c, unsigned time_limit) {
  Verdict v;
  // Measured up to this call, so it includes the time a finished child waited to be collected.
  v.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - c.start).count();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Only the first tab divides, so a detail may hold more of them. A line without a tab becomes
    // a finding with an empty detail.
    auto tab = line.find('\t');
    std::string key = line.substr(0, tab), rest = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (key == "characters") v.characters = std::strtoull(rest.c_str(), nullptr, 10);
    else if (key == "pages") v.pages = std::strtoull(rest.c_str(), nullptr, 10);
    else v.findings.push_back({key, rest});
  }
  // The status is looked at even when the text was complete: a child that fails after writing
  // keeps its findings and gets a crash added.
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    if (sig == SIGALRM)
      v.findings.push_back({std::string(kTimeout), "over " + std::to_string(time_limit) + " s"});
    else
      v.findings.push_back({std::string(kCrash), std::string("signal ") + ::strsignal(sig)});
  } else if (WEXITSTATUS(status) != 0) {
    v.findings.push_back({std::string(kCrash), "exit status " + std::to_string(WEXITSTATUS(status))});
  }
  return v;
}

}  // namespace

Verdict check_in_child(const Json& book, unsigned time_limit) {
  Child c = launch(book, time_limit);
  // The pipe is emptied before the wait. The other way round, a child with more text than the pipe
  // holds would block in writing while the parent waits for its end.
  std::string text = read_all(c.fd);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  return verdict_of(text, status, c, time_limit);
}

std::vector<Verdict> check_all_in_children(const std::vector<Json>& books, unsigned time_limit, int jobs) {
  std::vector<Verdict> out(books.size());
  // Children by process id, each with the index of its book: they end in any order, and the index
  // puts the verdict in its place.
  std::map<pid_t, std::pair<Child, std::size_t>> running;
  std::size_t next = 0;
  while (next < books.size() || !running.empty()) {
    while (next < books.size() && running.size() < std::size_t(std::max(1, jobs))) {
      Child c = launch(books[next], time_limit);
      running.emplace(c.pid, std::make_pair(c, next++));
    }
    // The children write little and only at their end: waiting first cannot block them.
    int status = 0;
    // Waits for any child of the process, so the caller must not have others whose status it still
    // needs: a pid that is not in the map is reaped here and dropped.
    pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) break;
    auto it = running.find(pid);
    if (it == running.end()) continue;
    // A copy, because the entry is erased before its values are used.
    auto [c, index] = it->second;
    running.erase(it);
    out[index] = verdict_of(read_all(c.fd), status, c, time_limit);
  }
  return out;
}

// ---- smaller books -------------------------------------------------------------------------

namespace {

// The rich text's tokens: a tag, a character reference or one character.
struct Token {
  // Byte offset and length in the text. The tokens follow each other without gaps, so a range from
  // one token's start to another's end is a valid cut.
  std::size_t at, size;
  enum Kind { text, space, tag, ref } kind;
};

std::vector<Token> tokens_of(std::string_view h) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < h.size();) {
    char c = h[i];
    if (c == '<') {
      // A tag that is not closed takes the rest of the text.
      std::size_t e = h.find('>', i);
      std::size_t n = e == std::string_view::npos ? h.size() - i : e + 1 - i;
      out.push_back({i, n, Token::tag});
      i += n;
    } else if (c == '&') {
      // "&amp;" is one token of 5 bytes, so it is never cut in half. When a space, "<" or another
      // "&" comes before the semicolon, or it is more than 12 bytes away, the "&" stands alone.
      std::size_t e = h.find_first_of(";&< ", i + 1);
      std::size_t n = (e != std::string_view::npos && h[e] == ';' && e - i <= 12) ? e + 1 - i : 1;
      out.push_back({i, n, Token::ref});
      i += n;
    } else {
      unsigned char u = static_cast<unsigned char>(c);
      // The lead byte of UTF-8 gives the length: 0xC3 starts a character of 2 bytes. Cutting
      // inside one would leave invalid text, on which the JSON dump throws.
      std::size_t n = u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
      out.push_back({i, n, c == ' ' || c == '\n' ? Token::space : Token::text});
      i += n;
    }
  }
  return out;
}

// Name in lower case without slash or attributes: "</EM>" gives "em", "<br/>" gives "br". Opening
// and closing tags can so be compared.
std::string tag_name(std::string_view tag) {
  std::size_t s = tag.starts_with("</") ? 2 : 1;
  std::size_t e = tag.find_first_of(" \t\n>/", s);
  std::string n(tag.substr(s, e == std::string_view::npos ? std::string_view::npos : e - s));
  for (char& c : n)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return n;
}

// Ranges are half open and count in the uncut text. The second lies after the first, and to2 == 0
// means there is none.
struct Cut {
  std::size_t from, to;  // bytes removed
  std::size_t from2 = 0, to2 = 0;  // a second range (the closing tag of an unwrapped element)
};

// Ways to make a rich text smaller, the largest first.
std::vector<Cut> smaller_html(const std::string& h) {
  std::vector<Token> t = tokens_of(h);
  std::vector<Cut> elements, unwraps, words, chars;
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k].kind != Token::tag) continue;
    std::string_view tag = std::string_view(h).substr(t[k].at, t[k].size);
    if (tag.starts_with("</")) continue;
    std::string name = tag_name(tag);
    // These have no closing tag to look for, so the tag alone is the element.
    if (name == "br" || name == "hr" || name == "img") {
      elements.push_back({t[k].at, t[k].at + t[k].size});
      continue;
    }
    // Counts nested elements of the same name to find the right closing tag: "<p><p></p></p>" goes
    // 1, 2, 1, 0. An element that is never closed does not reach 0 and gives no cut.
    int depth = 0;
    for (std::size_t j = k; j < t.size(); ++j) {
      if (t[j].kind != Token::tag) continue;
      std::string_view tj = std::string_view(h).substr(t[j].at, t[j].size);
      if (tag_name(tj) != name) continue;
      depth += tj.starts_with("</") ? -1 : 1;
      if (depth == 0) {
        // In "<p>a<em>b</em></p>" the em gives the element cut 4 to 14, which leaves "<p>a</p>",
        // and the unwrapping 4 to 8 with 9 to 14, which leaves "<p>ab</p>".
        elements.push_back({t[k].at, t[j].at + t[j].size});
        // Only marks: a paragraph's text stays in a paragraph, as the editor keeps it.
        if (name == "em" || name == "strong" || name == "a" || name == "b" || name == "i" || name == "span")
          unwraps.push_back({t[k].at, t[k].at + t[k].size, t[j].at, t[j].at + t[j].size});
        break;
      }
    }
  }
  for (std::size_t k = 0; k < t.size();) {
    if (t[k].kind != Token::text && t[k].kind != Token::ref) {
      ++k;
      continue;
    }
    // A word is a run of characters and references; a tag ends it as a space does. "ab cd" gives
    // the words 0 to 3 and 3 to 5.
    std::size_t j = k;
    while (j < t.size() && (t[j].kind == Token::text || t[j].kind == Token::ref)) ++j;
    // The word with the space after it.
    std::size_t end = t[j - 1].at + t[j - 1].size;
    if (j < t.size() && t[j].kind == Token::space) end = t[j].at + t[j].size;
    // A word of one token is left to the character cuts, which would remove it anyway.
    if (j - k > 1) words.push_back({t[k].at, end});
    for (std::size_t c = k; c < j; ++c) chars.push_back({t[c].at, t[c].at + t[c].size});
    k = j;
  }
  // Outer elements come before those inside them; equal sizes keep their order in the text. Only
  // the elements are sorted, the other lists follow in text order.
  std::stable_sort(elements.begin(), elements.end(),
                   [](const Cut& a, const Cut& b) { return a.to - a.from > b.to - b.from; });
  std::vector<Cut> out;
  for (const auto* list : {&elements, &unwraps, &words, &chars}) out.insert(out.end(), list->begin(), list->end());
  return out;
}

std::string cut_text(const std::string& h, const Cut& c) {
  std::string s = h.substr(0, c.from);
  // Keeps what lies before, between and after the two ranges.
  if (c.to2 > 0) s += h.substr(c.to, c.from2 - c.to) + h.substr(c.to2);
  else s += h.substr(c.to);
  return s;
}

// Ways to make a plain text smaller: all of it, a word, a character.
std::vector<Cut> smaller_text(const std::string& s) {
  std::vector<Cut> out;
  // No cuts for an empty text: an edit that changes nothing would be accepted again and again by
  // shrink_book.
  if (s.empty()) return out;
  out.push_back({0, s.size()});
  for (std::size_t i = 0; i < s.size();) {
    std::size_t e = s.find(' ', i);
    if (e == std::string::npos) e = s.size();
    // Each word goes with the space after it, the last one without. "A bc" gives 0 to 2 and 2 to
    // 4; a text of a single word is skipped, as the cut of everything covers it.
    if (i > 0 || e < s.size()) out.push_back({i, std::min(s.size(), e + 1)});
    i = e + 1;
  }
  if (s.size() > 1)
    for (std::size_t i = 0; i < s.size();) {
      unsigned char u = static_cast<unsigned char>(s[i]);
      std::size_t n = u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
      out.push_back({i, i + n});
      i += n;
    }
  return out;
}


// The edit owns copies of its path and key and changes a copy of the book, so many edits can be
// applied to the same book side by side.
BookEdit erase_at(Json::json_pointer parent, std::string key) {
  return [parent, key](const Json& b) {
    Json o = b;
    o[parent].erase(key);
    return o;
  };
}
// Later entries move down by one, which is why an edit must not be used on a book already changed
// by another.
BookEdit erase_index(Json::json_pointer list, std::size_t i) {
  return [list, i](const Json& b) {
    Json o = b;
    o[list].erase(i);
    return o;
  };
}
BookEdit set_at(Json::json_pointer at, Json value) {
  return [at, value](const Json& b) {
    Json o = b;
    o[at] = value;
    return o;
  };
}
// The offsets must come from the very string that stands at this path.
BookEdit cut_at(Json::json_pointer at, Cut c) {
  return [at, c](const Json& b) {
    Json o = b;
    o[at] = cut_text(o[at].get<std::string>(), c);
    return o;
  };
}

}  // namespace

std::vector<BookEdit> smaller_books(const Json& book) {
  using Ptr = Json::json_pointer;
  std::vector<BookEdit> out;
  // Asked before each use of a list: indexing a const book with a key it lacks is undefined.
  auto has_list = [&](const char* list) { return book.contains(list) && book[list].is_array(); };
  // Whole entries of the lists.
  for (const char* list : {"chapters", "frontMatter", "backMatter", "parts"})
    if (has_list(list))
      for (std::size_t i = 0; i < book[list].size(); ++i) out.push_back(erase_index(Ptr("/" + std::string(list)), i));
  // Style entries, then their values.
  const bool styles = book.contains("styles") && book["styles"].is_object();
  if (styles) {
    // Whole entries first; the loops below then go two levels deeper and drop single fields of the
    // groups inside an entry.
    for (auto it = book["styles"].begin(); it != book["styles"].end(); ++it) out.push_back(erase_at(Ptr("/styles"), it.key()));
    for (auto it = book["styles"].begin(); it != book["styles"].end(); ++it)
      for (auto g = it.value().begin(); g != it.value().end(); ++g) {
        if (!g.value().is_object()) continue;
        Ptr group = Ptr("/styles") / it.key() / g.key();
        for (auto f = g.value().begin(); f != g.value().end(); ++f) out.push_back(erase_at(group, f.key()));
      }
  }
  // Settings of the book.
  if (book.value("facingPages", false)) out.push_back(set_at(Ptr("/facingPages"), false));
  // The title is not in this list: its text can be cut down to nothing further on, but the key
  // stays.
  for (const char* key : {"trimSize", "subtitle", "author"})
    if (book.contains(key) && !book[key].is_null()) out.push_back(erase_at(Ptr(""), key));
  // Fields of the chapters and parts.
  for (const char* list : {"chapters", "parts"}) {
    if (!has_list(list)) continue;
    for (std::size_t i = 0; i < book[list].size(); ++i)
      for (const char* key : {"subtitle", "headingTitlePage", "headingTitle", "headingLayout", "headingSeparator"})
        if (book[list][i].contains(key) && !book[list][i][key].is_null())
          out.push_back(erase_at(Ptr("/" + std::string(list)) / i, key));
  }
  // Rich text of the chapters and sections.
  for (const char* list : {"chapters", "frontMatter", "backMatter"}) {
    if (!has_list(list)) continue;
    for (std::size_t i = 0; i < book[list].size(); ++i) {
      const Json& e = book[list][i];
      if (!e.contains("content") || !e["content"].is_string()) continue;
      Ptr at = Ptr("/" + std::string(list)) / i / "content";
      for (const Cut& c : smaller_html(e["content"].get<std::string>())) out.push_back(cut_at(at, c));
    }
  }
  // Plain texts.
  auto texts = [&](Ptr at) {
    // Missing paths and values that are not strings are passed over, so the callers below can name
    // keys that only some entries have.
    if (!book.contains(at) || !book[at].is_string()) return;
    for (const Cut& c : smaller_text(book[at].get<std::string>())) out.push_back(cut_at(at, c));
  };
  texts(Ptr("/title"));
  texts(Ptr("/author"));
  for (const char* list : {"chapters", "parts", "frontMatter", "backMatter"}) {
    if (!has_list(list)) continue;
    for (std::size_t i = 0; i < book[list].size(); ++i)
      for (const char* key : {"title", "headingLabel", "headingTitle", "subtitle", "label"})
        texts(Ptr("/" + std::string(list)) / i / key);
  }
  if (styles)
    for (auto it = book["styles"].begin(); it != book["styles"].end(); ++it)
      for (const char* key : {"leftPage", "rightPage"}) texts(Ptr("/styles") / it.key() / "runningContent" / key);
  return out;
}

// Greedy: the result is a book from which no single edit can be taken without losing the finding,
// unless the budget ran out first. The starting book is not checked against `keeps` and comes back
// unchanged when no edit is accepted.
Json shrink_book(Json book, const std::function<bool(const Verdict&)>& keeps, unsigned time_limit, int jobs,
                 std::chrono::seconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  std::size_t from = 0;
  for (bool progress = true; progress && std::chrono::steady_clock::now() < deadline;) {
    progress = false;
    std::vector<BookEdit> candidates = smaller_books(book);
    if (candidates.empty()) break;
    // The list is usually shorter after an accepted edit, so the old position may lie past its
    // end.
    from = std::min(from, candidates.size() - 1);
    // A round goes once through the candidates, from where the last accepted one stood.
    for (std::size_t tried = 0; tried < candidates.size() && !progress;) {
      // Looked at between batches only; a batch under way is finished, and the time limit of its
      // children bounds how far the budget is overrun.
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::vector<Json> batch;
      std::vector<std::size_t> index;
      for (int j = 0; j < std::max(1, jobs) && tried < candidates.size(); ++j, ++tried) {
        // Wraps around: from 8 of 10 candidates the order is 8, 9, 0, 1 and on to 7. Edits refused
        // just before the accepted one are thus tried last.
        std::size_t i = (from + tried) % candidates.size();
        batch.push_back(candidates[i](book));
        index.push_back(i);
      }
      std::vector<Verdict> verdicts = check_all_in_children(batch, time_limit, jobs);
      for (std::size_t k = 0; k < batch.size(); ++k)
        if (keeps(verdicts[k])) {
          // The first in candidate order wins. Others of the batch that would also do are dropped,
          // since each was made from the old book and lacks this cut.
          book = std::move(batch[k]);
          from = index[k];
          progress = true;
          break;
        }
    }
  }
  return book;
}

std::optional<CaseFile> read_case_file(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::stringstream s;
  s << f.rdbuf();
  // With exceptions turned off, broken JSON gives a discarded value, tested next.
  Json j = Json::parse(s.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = path + " is not a JSON object";
    return std::nullopt;
  }
  CaseFile c;
  // An object without "book" is taken as the book itself, so what --show prints for a seed can be
  // saved and read back with --file.
  if (!j.contains("book")) {
    c.book = std::move(j);
    return c;
  }
  c.book = j["book"];
  if (j.contains("open") && j["open"].is_array())
    for (const Json& k : j["open"])
      if (k.is_string()) c.open.push_back(k.get<std::string>());
  c.note = j.value("note", "");
  return c;
}

std::string write_case_file(const CaseFile& c) {
  // The ordered JSON type keeps the order of insertion, so the note and the open kinds stand above
  // the long book in the file.
  Json j = Json::object();
  j["note"] = c.note;
  j["open"] = c.open;
  j["book"] = c.book;
  return j.dump(2) + "\n";
}

}  // namespace proselane::pdf::fuzz
