(setq e (entnext)) (while (and e (/= (cdr (assoc 0 (entget e))) "LWPOLYLINE")) (setq e (entnext e)))
(setq l (entget e)) (entmod (append l '((10 5.0 5.0)))) (entmod (subst '(70 . 1) (assoc 70 l) l))
