// Inline cells of lists nested in lists with notes and placements: a cell measured through a
// kept layout of its rows laid out whole is laid out through one too, and prints every word.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "layout/flow/flow_internal.hpp"
#include "layout/grid/tests/grid_compile_support.hpp"

namespace setmark::grid_test {
namespace {

// Cut down from a stress document whose compile failed with "a grid cell lost its resumable
// layout": its inline cells were measured through kept layouts and then had none to lay out by.
const char* const kNestedNotedEnums = R"smk(#[#set enum(numbering: "1.a)")
  #[#set enum(full: true)
    #[#set enum(full: true)
    ]
      #[#set enum(numbering: "1.a)", reversed: true)
        #[#set enum(start: 3)
        ]
      ]
    #[#set enum(start: 3)
    ]
  ]
]
#set page(width: 250pt, height: 200pt, margin: 20pt)
#enum([w00001 w00002 w00003 w00004 w00005 w00006 w00007 w00008 w00009
#enum([w00010 w00011 w00012 w00013 w00014 w00015 w00016 w00017 w00018 w00019 w00020 w00021 w00022 w00023 w00024 w00025
], [w00026 w00027#footnote[] w00028 w00029
+ w00030 w00031 w00032 w00033 w00034 w00035 w00036 w00037 w00038 w00039 w00040 w00041 w00042 w00043 w00044 w00045#footnote[w00046 w00047 w00048 w00049 w00050 w00051 w00052 w00053 w00054 w00055] incomprehensibilities
+ w00056 w00057 w00058 w00059
+ w00060 #place(top + left)[] extraordinary w00061 w00062
  - w00063 w00064 w00065 w00066 w00067 w00068 w00069 w00070 w00071 w00072 w00073 w00074 w00075
  - w00076#footnote[] w00077 w00078 w00079
+ w00080 w00081 w00082 w00083 w00084#footnote[#[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[]
] w00085] w00086 $sqrt("w00087") + x^2$ w00088#footnote[w00089 w00090 w00091 w00092 w00093 w00094 w00095 w00096 #box(stroke: 0.5pt, inset: 2pt)[w00097 #place(top + left)[] w00098 w00099]] w00100
+ w00101 w00102 $x^2 + y$ w00103 w00104 w00105 w00106 w00107 w00108 w00109
], [+ w00110 w00111 w00112 w00113
  + w00114 w00115 w00116 w00117 w00118 w00119 w00120 w00121 w00122#footnote[] w00123
  + w00124 w00125 w00126 w00127 #place(top + left)[] w00128
  + w00129 w00130 w00131 w00132
  + w00133 w00134 w00135 w00136
  + w00137
  + w00138
  + w00139 w00140 w00141 w00142 w00143 w00144 w00145
  + w00146
+ w00147
  + w00148 w00149 w00150 w00151 w00152 w00153 w00154 w00155 w00156 w00157 w00158 #place(top + left)[] w00159
  + w00160 w00161 extraordinary w00162 w00163
  + w00164#footnote[]
+ w00165 w00166 extraordinary #place(top + left)[] w00167 w00168 w00169 w00170
+ w00171 w00172 w00173 w00174 w00175 w00176 w00177
+ w00178#footnote[] w00179 w00180 w00181
  - w00182 incomprehensibilities w00183 w00184 w00185 w00186
  - extraordinary extraordinary w00187 w00188 w00189#footnote[] w00190
  - w00191 w00192 w00193 w00194
  - w00195 #place(top + left)[] w00196 #box(stroke: 0.5pt, inset: 2pt)[w00197 w00198 w00199]
  - w00200
  - w00201 w00202 w00203 w00204 w00205 w00206 w00207
  - w00208 extraordinary w00209 #place(top + left)[] w00210
])
]))smk";

// How often each numbered word of `markup` is printed, off the page too.
std::map<std::string, int> printed_words(const Compiled& c) {
  std::map<std::string, int> out;
  const std::regex word("w[0-9]{5}");
  for (const std::string& w : c.all())
    for (auto it = std::sregex_iterator(w.begin(), w.end(), word); it != std::sregex_iterator(); ++it) ++out[it->str()];
  return out;
}

TEST(GridInlineCells, AnInlineCellMeasuredThroughAKeptLayoutIsLaidOutThroughOne) {
  const Compiled resumed = compile_markup(kNestedNotedEnums);
  ASSERT_TRUE(resumed.errors.empty()) << resumed.errors.front();
  const bool before = flow::set_inline_flow_sessions(false);
  const Compiled whole = compile_markup(kNestedNotedEnums);
  flow::set_inline_flow_sessions(before);
  ASSERT_TRUE(whole.errors.empty());
  EXPECT_EQ(resumed.pages, whole.pages);
  EXPECT_EQ(resumed.warnings, whole.warnings);
  EXPECT_EQ(resumed.all(), whole.all());
  // Every numbered word of the source, once.
  const std::map<std::string, int> words = printed_words(resumed);
  const std::string source = kNestedNotedEnums;
  const std::regex word("w[0-9]{5}");
  std::size_t in_source = 0;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), word); it != std::sregex_iterator(); ++it) {
    ++in_source;
    auto found = words.find(it->str());
    EXPECT_TRUE(found != words.end() && found->second == 1) << it->str();
  }
  EXPECT_EQ(words.size(), in_source);
}

}  // namespace
}  // namespace setmark::grid_test
