;; wirecheck.lsp: the wire-number audit and the wire numbering of a drawing,
;; on the add-on's wire functions (sds_get_line_all, sds_set_line_all).
;;   (kvd_wire_audit "report.csv")  every wire traced once; the faults as CSV
;;                                  (UTF-8); returns how many were found
;;   (kvd_wire_number) or WIRENO    every wire without a number gets the next
;;                                  free number of its sheet; returns how many
;; A sheet is a frame block ZUWAKU* (attributes SIZE "width,height" and
;; DWGNO); its wires are the lines lying wholly inside it. The sheets of a set
;; share their drawing number up to its first dash after the first character.
;; Sheet n numbers its wires n01, n02, ... (101, 102, ... on sheet 1), n being
;; the digits that end its drawing number, else its place among the frames;
;; wires outside every sheet number from 1.

(setq kvd-wire-filter '((0 . "LINE") (62 . 256)))
(setq kvd-frame-filter '((0 . "INSERT") (2 . "ZUWAKU*")))
(setq kvd-numbers-per-sheet 100)
(setq kvd-number-mark "KVD-WIRE-NUMBER-USED-")

;; The value of the first attribute TAG of a block reference; "" when none.
(defun kvd-attrib (ename tag / e data value)
  (setq e (entnext ename))
  (while (and e (not value) (= (cdr (assoc 0 (setq data (entget e)))) "ATTRIB"))
    (if (= (cdr (assoc 2 data)) tag) (setq value (cdr (assoc 1 data))))
    (setq e (entnext e)))
  (if value value ""))

;; The digits that end a text, as a number; nil when it ends otherwise or
;; they are too many to number by.
(defun kvd-trailing-number (text / pos)
  (setq pos (strlen text))
  (while (and (> pos 0) (wcmatch (substr text pos 1) "#")) (setq pos (1- pos)))
  (if (and (< pos (strlen text)) (<= (- (strlen text) pos) 4))
    (atoi (substr text (1+ pos)))))

;; The drawing number up to its first dash after the first character.
(defun kvd-set-key (number / pos)
  (setq pos (vl-string-search "-" number 1))
  (if pos (substr number 1 (1+ pos)) number))

;; The sheets in selection order: (dwgno x1 y1 x2 y2 sheet-number) each.
;; A frame whose SIZE has no comma has no extent and is left out.
(defun kvd-frames (/ set i e data at scale size comma frames number sheet)
  (setq set (ssget "X" kvd-frame-filter) i 0)
  (if set
    (while (< i (sslength set))
      (setq e (ssname set i)
            data (entget e)
            at (cdr (assoc 10 data))
            scale (if (assoc 41 data) (cdr (assoc 41 data)) 1.0)
            size (kvd-attrib e "SIZE")
            comma (vl-string-search "," size)
            number (kvd-attrib e "DWGNO")
            sheet (kvd-trailing-number number))
      (if comma
        (setq frames
          (cons (list number (car at) (cadr at)
                      (+ (car at) (* scale (atof (substr size 1 comma))))
                      (+ (cadr at) (* scale (atof (substr size (+ comma 2)))))
                      (if sheet sheet (1+ (length frames))))
                frames)))
      (setq i (1+ i))))
  (reverse frames))

;; One wire from its first line: (lines texts point frame first-line), the
;; lines as a set, the number texts standing on them, the point where a new
;; number goes. Every line is added to SEEN.
(defun kvd-trace-wire (start seen frame / lines found)
  (setq lines (ssadd))
  (foreach e (sds_get_line_all start)
    (ssadd e seen)
    (ssadd e lines))
  (setq found (sds_set_line_all lines "" 0))
  (list lines (car found) (nth 3 found) frame start))

;; Every wire of the drawing, traced once, sheet by sheet in the frames'
;; order and in drawing order within a sheet; then the wires of no sheet.
(defun kvd-wires (frames / seen wires lines i e)
  (setq seen (ssadd))
  (foreach frame (append frames (list nil))
    (setq lines (if frame
                  (ssget "W" (list (nth 1 frame) (nth 2 frame)) (list (nth 3 frame) (nth 4 frame))
                         kvd-wire-filter)
                  (ssget "X" kvd-wire-filter))
          i 0)
    (if lines
      (while (< i (sslength lines))
        (setq e (ssname lines i) i (1+ i))
        (if (not (ssmemb e seen)) (setq wires (cons (kvd-trace-wire e seen frame) wires))))))
  (reverse wires))

;; The different numbers a wire's texts hold, in the texts' order.
(defun kvd-wire-numbers (wire / numbers value)
  (foreach text (cadr wire)
    (setq value (cdr (assoc 1 (entget text))))
    (if (and value (not (member value numbers))) (setq numbers (cons value numbers))))
  (reverse numbers))

(defun kvd-handle (ename) (cdr (assoc 5 (entget ename))))

;; A CSV field: quoted when it holds a comma, a quote or a line end.
(defun kvd-csv-field (text / out i c)
  (if (or (vl-string-search "," text) (vl-string-search "\"" text)
          (vl-string-search "\n" text) (vl-string-search (chr 13) text))
    (progn
      (setq out "\"" i 1)
      (while (<= i (strlen text))
        (setq c (substr text i 1) i (1+ i))
        (setq out (strcat out (if (= c "\"") "\"\"" c))))
      (strcat out "\""))
    text))

(defun kvd-csv-line (fields / line)
  (setq line "")
  (foreach field fields
    (setq line (strcat line (if (= line "") "" ",") (kvd-csv-field field))))
  line)

;; A report row: fault, number, drawing number, the wire's first line, the
;; point where its number stands or goes, and what else the fault concerns.
(defun kvd-fault (fault number wire other / point)
  (setq point (nth 2 wire))
  (list fault number (if (nth 3 wire) (car (nth 3 wire)) "") (kvd-handle (nth 4 wire))
        (rtos (car point) 2 3) (rtos (cadr point) 2 3) other))

;; Faults of one number used on several wires of one set: each wire is
;; reported, as in its sheet when another of them stands on the same sheet.
(defun kvd-same-number-faults (group / faults same others)
  (foreach entry group
    (setq same nil others "")
    (foreach other group
      (if (not (eq other entry))
        (progn
          (if (= (caddr other) (caddr entry)) (setq same T))
          (setq others (strcat others (if (= others "") "" " ") (kvd-handle (nth 4 (nth 3 other))))))))
    (setq faults (cons (kvd-fault (if same "same number in sheet" "same number in set")
                                  (car entry) (nth 3 entry) others)
                       faults)))
  faults)

;; Every fault of the drawing's wires, as report rows.
(defun kvd-wire-faults (wires / faults numbered numbers sheet group)
  (foreach wire wires
    (setq numbers (kvd-wire-numbers wire)
          sheet (if (nth 3 wire) (car (nth 3 wire)) ""))
    (cond
      ((null numbers) (setq faults (cons (kvd-fault "no number" "" wire "") faults)))
      ((cdr numbers)
       (setq faults (cons (kvd-fault "two numbers" (car numbers) wire (cadr numbers)) faults))))
    (foreach number numbers
      (setq numbered (cons (list number (kvd-set-key sheet) sheet wire) numbered))))
  ;; One number on two wires of a set: neighbours once sorted by number and set.
  (setq numbered (vl-sort (reverse numbered)
                          '(lambda (a b) (if (= (car a) (car b)) (< (cadr a) (cadr b)) (< (car a) (car b))))))
  (while numbered
    (setq group (list (car numbered)) numbered (cdr numbered))
    (while (and numbered (= (car (car numbered)) (car (car group)))
                (= (cadr (car numbered)) (cadr (car group))))
      (setq group (cons (car numbered) group) numbered (cdr numbered)))
    (if (cdr group) (setq faults (append (kvd-same-number-faults (reverse group)) faults))))
  (reverse faults))

(defun kvd_wire_audit (path / wires faults file)
  (setq wires (kvd-wires (kvd-frames))
        faults (kvd-wire-faults wires))
  (if (setq file (open path "w" "utf8"))
    (progn
      (write-line (strcat (kvd-csv-line '("fault" "number" "drawing number" "line" "x" "y" "other")) (chr 13))
                  file)
      (foreach fault faults (write-line (strcat (kvd-csv-line fault) (chr 13)) file))
      (close file)
      (princ (strcat "\nWire audit: " (itoa (length wires)) " wires, " (itoa (length faults))
                     " faults, written to " path)))
    (progn (princ (strcat "\nWire audit: cannot write " path)) (exit)))
  (length faults))

;; Numbers in use are marked by symbols named after them, so that a free
;; number is found without a search.
(defun kvd-number-symbol (number) (read (strcat kvd-number-mark (itoa number))))

(defun kvd_wire_number (/ wires marks frame next count sheet symbol)
  (setq wires (kvd-wires (kvd-frames)) count 0)
  (foreach wire wires
    (foreach number (kvd-wire-numbers wire)
      (if (wcmatch number "#,##,###,####,#####,######")
        (progn
          (setq symbol (kvd-number-symbol (atoi number)))
          (set symbol T)
          (setq marks (cons symbol marks))))))
  (setq frame 'none)
  (foreach wire wires
    (if (not (equal (nth 3 wire) frame))
      (setq frame (nth 3 wire)
            next (1+ (* kvd-numbers-per-sheet (if frame (nth 5 frame) 0)))))
    (if (null (cadr wire))
      (progn
        (while (eval (kvd-number-symbol next)) (setq next (1+ next)))
        (setq symbol (kvd-number-symbol next))
        (set symbol T)
        (setq marks (cons symbol marks))
        (sds_set_line_all (car wire) (itoa next) 1)
        (setq count (1+ count)))))
  (foreach symbol marks (set symbol nil))
  (princ (strcat "\nWire numbering: " (itoa count) " wires numbered"))
  count)

(defun c:WIRENO () (kvd_wire_number) (princ))
(defun c:WIREAUDIT () (kvd_wire_audit (strcat (getvar "DWGPREFIX") "wire-audit.csv")) (princ))
