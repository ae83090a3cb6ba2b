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

;; Device names, types and the device count listing on drawing set E (sheets
;; E-101-1, E-101-2, E-102) and sheet F-201 of set F.
(defun demo-show (call value) (princ (strcat "\n" call " => ")) (prin1 value))

(demo-title "sds_get_sqname: every device's composed name")
(setq ss (ssget "X" '((0 . "INSERT") (2 . "KVD*"))) i 0)
(repeat (sslength ss)
  (setq e (ssname ss i) i (1+ i))
  (demo-show (strcat "(sds_get_sqname " (cdr (assoc 2 (entget e))) ")") (sds_get_sqname e)))

(demo-title "sds_get_sqtype, sds_get_sqtype1, sds_get_sqtype2: a device's TYPE in a drawing set")
(demo-show "(sds_get_sqtype \"KVD*\" \"CR2\" \"E-101-1\")" (sds_get_sqtype "KVD*" "CR2" "E-101-1"))
(demo-show "(sds_get_sqtype \"KVD*\" \"TM1\" \"F-201\")" (sds_get_sqtype "KVD*" "TM1" "F-201"))
(demo-show "(sds_get_sqtype1 \"KVD*\" \"CR1\" \"F-201\")" (sds_get_sqtype1 "KVD*" "CR1" "F-201"))
(demo-show "(sds_get_sqtype1 \"KVD*\" \"CR1\" \"E-102\")" (sds_get_sqtype1 "KVD*" "CR1" "E-102"))
(demo-show "(sds_get_sqtype2 \"KVD*\" \"TM1\" \"E-102\")" (sds_get_sqtype2 "KVD*" "TM1" "E-102"))
(demo-show "(sds_get_sqtype2 \"KVDPL*\" \"PL1\" \"F-\")" (sds_get_sqtype2 "KVDPL*" "PL1" "F-"))

(demo-title "sds_get_sqcnt_in_all: set E by category (CR, PL, PB, RY or LS)")
(setq lists (sds_get_sqcnt_in_all "KVDCR*" "KVDPL*" "KVDPB*" "KVDRY*,KVDLS*" "*" "E"))
(princ "\n")
(prin1 lists)
(foreach l lists
  (princ "\n  ")
  (prin1 (mapcar 'sds_get_sqname l)))
(demo-show "(sds_get_sqcnt_in_all \"KVDCR*\" \"\" \"KVDPL*\" \"KVDPB*\" \"CR#\" \"F\")"
           (sds_get_sqcnt_in_all "KVDCR*" "" "KVDPL*" "KVDPB*" "CR#" "F"))
(princ "\n")

;; Wires on sheet E-101-1: wire 201 (a chain with a hop-over arc, a junction
;; and the number text 201) and wire 202, which crosses it without junctions.
(defun demo-line-from (x y / ss)
  (if (setq ss (ssget "X" (list '(0 . "LINE") (list 10 x y 0.0)))) (ssname ss 0)))
;; The wire through a line as a selection set.
(defun demo-wire-set (start / ss)
  (setq ss (ssadd))
  (foreach e (sds_get_line_all start) (ssadd e ss))
  ss)
(defun demo-ends (e) (list (cdr (assoc 10 (entget e))) (cdr (assoc 11 (entget e)))))
(defun demo-texts (result)
  (mapcar '(lambda (e) (cdr (assoc 1 (entget e)))) (car result)))

(demo-title "sds_get_line_all: the lines of wire 201 from its first line")
(setq wire201 (demo-line-from 40.0 160.0))
(setq lines (sds_get_line_all wire201))
(princ (strcat "\n" (itoa (length lines)) " lines (the arc is crossed, not listed):"))
(foreach e lines (princ "\n  ") (prin1 (demo-ends e)))
(setq wire202 (demo-line-from 260.0 190.0))
(demo-show "lines of wire 202" (length (sds_get_line_all wire202)))

(demo-title "sds_get_senban_ename: the number text of wire 201 (text height 5)")
(setq text (sds_get_senban_ename wire201 5.0))
(demo-show "text" (cdr (assoc 1 (entget text))))
(demo-show "wire 202's text" (sds_get_senban_ename wire202 5.0))

(demo-title "sds_set_line_all: search only (mode 0) along wire 201")
(setq result (sds_set_line_all (demo-wire-set wire201) "" 0 5.0))
(demo-show "texts" (demo-texts result))
(demo-show "to-blocks" (length (nth 1 result)))
(demo-show "from-blocks" (length (nth 2 result)))
(demo-show "reference point and angle" (list (nth 3 result) (nth 4 result)))

(demo-title "sds_set_line_all: write 202 (mode 1), rewrite it to 202A, delete it (mode -1)")
(setq ss202 (demo-wire-set wire202))
(setq result (sds_set_line_all ss202 "202" 1 5.0))
(demo-show "texts found before writing" (car result))
(demo-show "new text" (mapcar '(lambda (c) (cdr (assoc c (entget (entlast))))) '(1 8 10 40 41 50)))
(demo-show "wire 202's text now" (cdr (assoc 1 (entget (sds_get_senban_ename wire202 5.0)))))
(setq result (sds_set_line_all ss202 "202A" 1 5.0))
(demo-show "rewritten" (demo-texts result))
(setq result (sds_set_line_all ss202 "" -1 5.0))
(demo-show "deleted" (length (car result)))
(demo-show "wire 202's text after the delete" (sds_get_senban_ename wire202 5.0))
(setq result (sds_set_line_all ss202 "202" 1 5.0))
(demo-show "written again" (cdr (assoc 1 (entget (entlast)))))
(princ "\n")

;; AttAll lists every device with its data and drawing number; a batch run
;; answers the dialog with Cancel. Its "更新" hands the devices whose part
;; number changed to kvd_ryupdate_ss (examples/kvdupdate.lsp, loaded before
;; this file), as here the lamps would be.
(demo-title "c:attall: the device list (answered with Cancel without a display)")
(c:attall)
(demo-title "kvd_ryupdate_ss: what the update hands over")
(setq kvd_selection (ssget "X" '((0 . "INSERT") (2 . "KVDPL*"))))
(kvd_ryupdate_ss kvd_selection)
(setq kvd_selection nil)
(princ "\n")

;; typened edits part number, specification, maker and lamp colour of the
;; devices the user selects (the demo's run answers the selection with every
;; device); a batch run answers the dialog with Cancel, and it sets no value.
(demo-title "sds_typened: the type editor (answered with Cancel without a display)")
(sds_typened)
(princ "\n")
