// A numbered list in a numbered list item (was an internal error).
+ w00001
  + w00002
    + w00003
+ w00004

#enum[w00005][#enum[w00006]]

#set enum(full: true)
+ w00007
  - w00008
    + w00009
