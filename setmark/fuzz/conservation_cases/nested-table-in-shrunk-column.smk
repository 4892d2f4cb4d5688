// A table in an auto column shrunk beside a paragraph: its columns were squeezed below its words, drawn over each other.
#set page(width: 300pt, height: 400pt)
#table(columns: 2, table(columns: 3, [w00001], [w00002], [w00003]), [], [], [w00004 w00005 w00006 w00007 w00008 w00009 w00010 w00011 w00012 w00013 w00014 w00015 w00016 w00017 w00018 w00019 w00020 w00021 w00022 w00023 w00024 w00025 w00026 w00027 w00028 w00029 w00030])
