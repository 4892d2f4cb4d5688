// Tilings as coloured tiling patterns whose cell is the tile's own content stream.
#include "library/layout/tiling_record.hpp"
#include "pdf/export_parts.hpp"

namespace setmark::pdf {

namespace {

// Two placements without a record count as equal, and one without a record never equals one with.
// Distinct records compare by the cached hash of their frames, not by walking the frames, and then
// by exact size, spacing and `relative`.
bool tiling_eq(const Tiling& a, const Tiling& b) {
  if (a.record == b.record) return true;
  if (!a.record || !b.record) return false;
  const TilingRecord &x = *a.record, &y = *b.record;
  return frame_cached_hash(x.frame, x.frame_hash) == frame_cached_hash(y.frame, y.frame_hash) && x.size.x.v == y.size.x.v && x.size.y.v == y.size.y.v &&
         x.spacing.x.v == y.spacing.x.v && x.spacing.y.v == y.spacing.y.v && x.relative == y.relative;
}

}  // namespace

bool tiling_placement_eq(const TilingPlacement& a, const TilingPlacement& b) {
  return transform_eq(a.transform, b.transform) && tiling_eq(a.tiling, b.tiling) && a.content == b.content;
}

// Size, spacing and `relative` are left out, though the equality compares them: two tilings that
// differ only in spacing get the same hash, and `tiling_placement_eq` tells them apart. A field
// added here must also be one that the equality compares, or equal placements would hash
// differently.
u128 tiling_placement_hash(const TilingPlacement& p) {
  Hasher128 h;
  const Transform& t = p.transform;
  // -0.0 equals 0.0 but has other bits, so both are written as 0.0.
  for (double v : {t.sx.v.v, t.ky.v.v, t.kx.v.v, t.sy.v.v, t.tx.v, t.ty.v}) h.write_f64(v == 0 ? 0.0 : v);
  h.write_u128(p.tiling.record ? frame_cached_hash(p.tiling.record->frame, p.tiling.record->frame_hash) : u128(0));
  h.write_str(p.content);
  return h.finish();
}

std::size_t TilingResources::register_tiling(TilingPlacement p) {
  return dedup_register(items, index, std::move(p), tiling_placement_hash, tiling_placement_eq);
}

ObjectChunk emit_tiling_patterns(ExportRun& run) {
  ObjectChunk c;
  for_each_resource_set(run.resources, [&](PageResourceSet& set) {
    if (!set.tilings) return;
    for (const TilingPlacement& p : set.tilings->items) {
      // `tiling_refs` spans the whole run, so a placement met in a second resource set gets no
      // second object.
      bool known = std::any_of(run.tiling_refs.begin(), run.tiling_refs.end(),
                               [&](const auto& e) { return tiling_placement_eq(e.first, p); });
      if (known) continue;
      const TilingRecord& rec = *p.tiling.record;
      ObjectRef n = c.alloc();
      run.tiling_refs.emplace_back(p, n);
      Transform flip{Ratio{Scalar(1)}, Ratio{Scalar(0)}, Ratio{Scalar(0)}, Ratio{Scalar(-1)}, Scalar(0), Scalar(0)};
      Transform m = transform_concat(transform_concat(transform_translate(Scalar(0), rec.spacing.y), p.transform), flip);
      Dict d = begin_dict_object(c, n);
      d.name("Type", "Pattern").integer("PatternType", 1).integer("TilingType", 1).integer("PaintType", 1);
      d.reals("BBox", {0, 0, to_pt(rec.size.x.v), to_pt(rec.size.y.v)});
      // The step is tile plus gap, while the box above is the tile alone: a 10pt wide tile with
      // 2pt spacing has a box 10 wide and an XStep of 12.
      d.real("XStep", to_pt(rec.size.x.v + rec.spacing.x.v)).real("YStep", to_pt(rec.size.y.v + rec.spacing.y.v));
      d.ref("Resources", set.tilings->contents->dictionary_ref);
      d.reals("Matrix",
              {float(m.sx.v.v), float(m.ky.v.v), float(m.kx.v.v), float(m.sy.v.v), to_pt(m.tx.v), to_pt(m.ty.v)});
      d.name("Filter", "FlateDecode");
      end_stream_object(d, p.content);
    }
  });
  return c;
}

}  // namespace setmark::pdf
