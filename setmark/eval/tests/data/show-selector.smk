#show 1: it => it
