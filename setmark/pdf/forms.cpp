// Transparency groups as form XObjects: groups composited as one, and the luminosity
// groups of soft masks.
#include "pdf/export_parts.hpp"

namespace setmark::pdf {

bool form_placement_eq(const FormPlacement& a, const FormPlacement& b) {
  return a.mask == b.mask && a.bbox == b.bbox && a.content == b.content;
}

u128 form_placement_hash(const FormPlacement& p) {
  Hasher128 h;
  h.write_u8(p.mask ? 1 : 0);
  for (float v : p.bbox) h.write_f64(v == 0 ? 0.0 : double(v));
  h.write_str(p.content);
  u128 v = h.finish();
  return v == 0 ? 1 : v;
}

std::size_t FormResources::register_form(FormPlacement p) {
  return dedup_register(items, index, std::move(p), form_placement_hash, form_placement_eq);
}

ObjectChunk emit_form_xobjects(ExportRun& run) {
  ObjectChunk c;
  for_each_resource_set(run.resources, [&](PageResourceSet& set) {
    if (!set.forms) return;
    for (const FormPlacement& p : set.forms->items) {
      auto [it, fresh] = run.form_refs.try_emplace(form_placement_hash(p), 0);
      if (!fresh) continue;
      it->second = c.alloc();
      Dict d = begin_dict_object(c, it->second);
      d.name("Type", "XObject").name("Subtype", "Form");
      d.reals("BBox", {p.bbox[0], p.bbox[1], p.bbox[2], p.bbox[3]});
      Dict g = d.sub("Group");
      g.name("Type", "Group").name("S", "Transparency");
      // A luminosity is measured in a colour space of the group's own.
      if (p.mask) g.name("CS", "DeviceRGB");
      g.close();
      d.ref("Resources", set.forms->contents->dictionary_ref);
      d.name("Filter", "FlateDecode");
      end_stream_object(d, p.content);
    }
  });
  return c;
}

}  // namespace setmark::pdf
