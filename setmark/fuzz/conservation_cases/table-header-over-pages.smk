// A table with a header that breaks over pages (was lost: rows 28 and 29 and the text after it).
#set page(height: 200pt)
#table(columns: 1, table.header[w00001], [w00002], [w00003], [w00004], [w00005], [w00006], [w00007], [w00008], [w00009], [w00010], [w00011], [w00012], [w00013], [w00014], [w00015], [w00016], [w00017], [w00018], [w00019], [w00020], [w00021], [w00022], [w00023], [w00024], [w00025], [w00026], [w00027], [w00028], [w00029], [w00030], [w00031], )

w00099
