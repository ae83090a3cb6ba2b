(setq ss (ssget "X")) (sslength ss) (ssname ss 0) (ssname ss 1e300) (ssget "X" '((0 . "LINE,ARC") (-4 . "<OR") (8 . "0") (8 . "SENBAN") (-4 . "OR>")))
(ssget "W" '(0 0) '(100 100)) (ssget "C" '(0 0) '(100 100)) (ssget "F" '((0 0) (100 100))) (ssget "CP" '((0 0) (100 0) (100 100)))
(ssadd) (ssadd (entnext)) (ssdel (entnext) ss) (ssmemb (entnext) ss) (wcmatch "KVDCR0001" "KVD?????1*")
