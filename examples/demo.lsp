;; The demo on the sample drawing: the add-on's test commands and a device's
;; attributes read through entget and entnext.

(defun demo-title (text) (princ (strcat "\n\n=== " text " ===")))

;; The first block reference whose block name starts with KVD, or nil.
(defun demo-first-device (/ e found)
  (setq e (entnext))
  (while (and e (not found))
    (if (and (= (cdr (assoc 0 (entget e))) "INSERT")
             (= (substr (cdr (assoc 2 (entget e))) 1 3) "KVD"))
      (setq found e)
      (setq e (entnext e))))
  found)

;; Prints TAG = value for each attribute that follows the block reference.
(defun demo-print-attributes (insert / e data)
  (setq e (entnext insert))
  (while (and e (= (cdr (assoc 0 (setq data (entget e)))) "ATTRIB"))
    (princ (strcat "\n  " (cdr (assoc 2 data)) " = " (cdr (assoc 1 data))))
    (setq e (entnext e))))

(demo-title "c:test3: the current layer")
(c:test3)

(demo-title "a device and its attributes")
(setq device (demo-first-device))
(princ (strcat "\n" (cdr (assoc 2 (entget device))) " at "))
(prin1 (cdr (assoc 10 (entget device))))
(demo-print-attributes device)

(demo-title "c:test: three circles at (10,10)")
(c:test)
(setq e (entlast) n 0)
(princ "\nlast entity: ")
(prin1 (list (cdr (assoc 0 (entget e))) (cdr (assoc 40 (entget e)))))
(princ "\n")
