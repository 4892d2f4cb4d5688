#set math.root([3])
#show heading: it => it.body
= Title
Body
