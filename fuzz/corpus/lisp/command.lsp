test3
