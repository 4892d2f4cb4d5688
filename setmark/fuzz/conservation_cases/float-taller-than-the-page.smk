// A float taller than the page: set at the top, it runs past the page's foot with a warning.
#set page(width: 250pt, height: 200pt, margin: 20pt)
#place(auto, float: true, clearance: 1em)[w00001 w00002 w00003 w00004 w00005 w00006 w00007 w00008 w00009 w00010 w00011 w00012 w00013 w00014 w00015 w00016 w00017 w00018 w00019 w00020 w00021 w00022 w00023 w00024 w00025 w00026 w00027 w00028 w00029 w00030 w00031 w00032 w00033 w00034 w00035 extraordinary w00036 w00037 w00038 w00039 w00040 w00041 w00042]
