// Colour glyphs as Type3 fonts: one font per slice of 256 glyphs, each glyph drawn by its
// own procedure.
#include "pdf/export_parts.hpp"

namespace setmark::pdf {

// Visits every resource set and writes, for each slice of a font, the glyph procedures, the font
// dictionary, the text map, the descriptor and the widths. The reference of each font dictionary
// is left in run.color_font_refs.
ObjectChunk emit_color_fonts(ExportRun& run) {
  ObjectChunk c;
  for_each_resource_set(run.resources, [&](PageResourceSet& set) {
    if (!set.color_fonts) return;
    ColorFontSet& cfs = *set.color_fonts;
    for (ColorFontEntry& entry : cfs.entries) {
      const Font& font = entry.font;
      std::size_t n = entry.glyphs.size();
      // 600 glyphs give three slices of 256, 256 and 88; an entry without glyphs gives none.
      for (std::size_t slice = 0; slice * 256 < n; ++slice) {
        auto key = std::pair{font.hash128(), slice};
        // A font and slice already written for another resource set is not written again.
        if (run.color_font_refs.count(key)) continue;
        std::size_t first = slice * 256, count = std::min<std::size_t>(256, n - first);
        // The references are reserved first, so that the font dictionary can name objects whose
        // bodies follow later.
        ObjectRef dict = c.alloc(), tounicode = c.alloc(), descriptor = c.alloc(), widths = c.alloc();
        run.color_font_refs.emplace(key, dict);
        std::vector<ObjectRef> procs;
        std::vector<float> advances;
        std::vector<std::uint16_t> ids;
        for (std::size_t k = 0; k < count; ++k) {
          const ColorGlyphRecord& g = entry.glyphs[first + k];
          ObjectRef id = c.alloc();
          procs.push_back(id);
          Dict d = begin_dict_object(c, id);
          // The filter is only declared here, so g.stream has to hold compressed data already.
          d.name("Filter", "FlateDecode");
          end_stream_object(d, g.stream);
          advances.push_back(g.width);
          ids.push_back(g.glyph);
        }
        std::string name = tagged_type3_name(font, ids);
        float u = float(font.metrics().units_per_em);
        {
          Dict d = begin_dict_object(c, dict);
          d.name("Type", "Font").name("Subtype", "Type3").name("Name", name);
          // Glyph procedures look up their resources here: in the nested set if there is one,
          // otherwise in that of the run.
          d.ref("Resources", cfs.nested ? cfs.nested->dictionary_ref : run.resources.dictionary_ref);
          // The matrix scales font units to text space, for example by 0.001 at 1000 units per em,
          // so the widths stay in font units.
          d.reals("FontBBox", entry.bbox).reals("FontMatrix", {1.0f / u, 0, 0, 1.0f / u, 0, 0});
          d.integer("FirstChar", 0).integer("LastChar", std::int64_t(count) - 1);
          d.ref("Widths", widths).ref("ToUnicode", tounicode).ref("FontDescriptor", descriptor);
          Dict procs_dict = d.sub("CharProcs");
          for (std::size_t k = 0; k < count; ++k) procs_dict.ref("glyph" + std::to_string(k), procs[k]);
          procs_dict.close();
          Dict enc = d.sub("Encoding");
          // Code k selects the procedure named glyph k. Codes start again at 0 in each slice,
          // matching the names in CharProcs.
          std::string diff = "[0";
          for (std::size_t k = 0; k < count; ++k) diff += " /glyph" + std::to_string(k);
          diff += ']';
          enc.raw("Differences", diff);
          enc.close();
          end_dict_object(d);
        }
        {
          std::vector<std::pair<std::uint32_t, std::string>> entries;
          // Texts are indexed over the whole entry, codes within the slice, hence first + k beside
          // k. Glyphs without text are left out.
          for (std::size_t k = 0; k < count; ++k)
            if (!entry.texts[first + k].empty()) entries.emplace_back(std::uint32_t(k), entry.texts[first + k]);
          Dict d = begin_dict_object(c, tounicode);
          d.name("Type", "CMap").integer("WMode", 0);
          end_stream_object(d, unicode_cmap(entries, 1));
        }
        {
          Dict d = begin_dict_object(c, descriptor);
          d.name("Type", "FontDescriptor").name("FontName", name);
          write_font_descriptor_entries(d, font);
          end_dict_object(d);
        }
        {
          // The widths are a bare array, one number for each code from FirstChar to LastChar.
          c.begin_object(widths);
          auto& o = c.out();
          o += '[';
          for (std::size_t k = 0; k < advances.size(); ++k) {
            if (k) o += ' ';
            put_real(o, advances[k]);
          }
          o += ']';
          c.end_object();
        }
      }
    }
  });
  return c;
}

}  // namespace setmark::pdf
