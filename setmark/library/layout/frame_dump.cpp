/*
 * Writes frames as indented text by a recursive walk: a frame writes its own line and then its
 * entries, and an entry that is a group calls back into the frame writer for the frame inside it.
 * Both writers append to one string passed down by reference and take the depth as a number of
 * two-space steps. A line is ended before anything nested begins, so nesting shows through
 * indentation alone. Frames are only read here, so shared item lists stay shared.
 */
#include "library/layout/frame_dump.hpp"

#include "library/foundations/content.hpp"
#include "library/foundations/function_record.hpp"
#include "library/foundations/label.hpp"
#include "library/foundations/repr.hpp"

namespace setmark {

namespace {

std::string point_text(AbsPoint p) { return "(" + fmt_abs_pt(p.x) + ", " + fmt_abs_pt(p.y) + ")"; }
std::string size_text(Size s) { return fmt_abs_pt(s.x) + " x " + fmt_abs_pt(s.y); }
std::string quoted(std::string_view s) { return repr_value(ScriptValue(Str(s))); }

// Declared ahead because the two writers call each other.
void dump_frame(const Frame& f, std::size_t depth, std::string& out);

void dump_node(const FrameEntry& e, std::size_t depth, std::string& out) {
  out.append(depth * 2, ' ');
  out += point_text(e.point) + " ";
  const FrameNode& n = e.node;
  if (auto* g = frame_node_if<FrameGroup>(&n)) {
    out += "group";
    // Parts at their default are left out, so a plain group adds just "group" after its point.
    if (!transform_is_identity(g->transform)) out += " transform " + transform_debug(g->transform);
    if (g->clip) out += std::string(g->clip_rule == FillRule::EvenOdd ? " clip evenodd " : " clip ") + curve_path_debug(*g->clip);
    if (g->label) out += " label " + repr_value(ScriptValue(*g->label));
    if (g->parent) out += " parent";
    if (g->opacity != 1) out += " opacity " + std::to_string(g->opacity);
    // A masked group holds two frames, so the mask goes one step deeper and a "content" line parts
    // them. For a group at depth 1, the mask frame is indented by 6 spaces, "content" by 4 and the
    // content frame by 4.
    if (g->soft_mask) {
      out += g->mask_kind == MaskKind::Alpha ? " alpha mask\n" : " mask\n";
      dump_frame(*g->soft_mask, depth + 2, out);
      out.append((depth + 1) * 2, ' ');
      out += "content";
    }
    out += '\n';
    dump_frame(g->frame, depth + 1, out);
    return;
  }
  if (auto* r = frame_node_if<GlyphRun>(&n)) {
    out += "text " + quoted(r->text.view()) + " " + fmt_abs_pt(r->size) + " font " +
           quoted(r->font.info().family) + " glyphs " + std::to_string(r->glyphs.size()) +
           " width " + fmt_abs_pt(glyph_run_width(*r)) + " fill " + repr_value(paint_to_value(r->fill));
    if (r->stroke) out += " stroke " + fixed_stroke_debug(*r->stroke);
  } else if (auto* s = frame_node_if<ShapeItem>(&n)) {
    out += "shape " + shape_geometry_debug(s->shape.geometry);
    if (s->shape.fill) out += " fill " + repr_value(paint_to_value(*s->shape.fill));
    if (s->shape.fill_rule == FillRule::EvenOdd) out += " even-odd";
    if (s->shape.stroke) out += " stroke " + fixed_stroke_debug(*s->shape.stroke);
  } else if (auto* i = frame_node_if<ImageItem>(&n)) {
    out += "image " + size_text(i->size) + " " + (i->image ? i->image->debug_text() : std::string("none"));
  } else if (auto* l = frame_node_if<LinkItem>(&n)) {
    out += "link " + link_destination_debug(l->dest) + " " + size_text(l->size);
  } else {
    // The five other kinds are ruled out above; the getter would throw for a node of another kind.
    const Tag& t = frame_node_get<Tag>(n);
    // An end tag has an empty element, so the element's name is looked up for start tags only.
    out += t.kind == Tag::Kind::Start
               ? "tag start " + std::string(content_element_data(t.element).name)
               : std::string("tag end");
  }
  out += '\n';
}

void dump_frame(const Frame& f, std::size_t depth, std::string& out) {
  out.append(depth * 2, ' ');
  out += f.kind == FrameKind::Hard ? "frame hard " : "frame soft ";
  out += size_text(f.size);
  if (f.baseline) out += " baseline " + fmt_abs_pt(*f.baseline);
  out += '\n';
  for (const FrameEntry& e : frame_entries(f)) dump_node(e, depth + 1, out);
}

}  // namespace

std::string frame_dump(const Frame& f) {
  std::string out;
  dump_frame(f, 0, out);
  return out;
}

std::string pages_dump(std::span<const Frame> pages) {
  std::string out;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    out += "page " + std::to_string(i + 1) + "\n";
    // Depth 1 puts the frame under its page line, which has no indent.
    dump_frame(pages[i], 1, out);
  }
  return out;
}

}  // namespace setmark
