// open: off-page (an auto column squeezes the fraction column to nothing)
#set page(height: 200pt, width: 250pt)
#table(columns: (auto, 1fr), [w00001 correspondence w00002], [w00005])
