#set text(size: 11pt)
Body
