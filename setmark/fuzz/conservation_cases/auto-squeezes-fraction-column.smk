// An auto column beside a fraction column (was off-page: the auto squeezed the fraction column to nothing).
#set page(height: 200pt, width: 250pt)
#table(columns: (auto, 1fr), [w00001 correspondence w00002], [w00005])
