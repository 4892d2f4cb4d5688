// A footnote inside a parent-scoped float (was lost: it never printed).
#place(auto, float: true, scope: "parent", clearance: 1em)[w00001#footnote[w00002]]

w00003
