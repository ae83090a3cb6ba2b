;; attned.lsp: the command ATTNED, which writes AttNed's renames into the drawing.
;;   ATTNED   select devices and rename them in AttNed; on "更 新" each renamed
;;            device's name attributes take its new name; "取消" writes nothing
;; AttNed itself never writes the drawing: (sds_ATTNED) returns one list
;; (device old-name NAME0 NAME1 NAME2) per renamed device, nil when nothing
;; changed or the dialog was cancelled. The new parts go into the attributes
;; of those tags; where the device lacks the tag of a part (a whole name for a
;; device named in NAME1 and NAME2, say), the whole new name goes into the
;; first name attribute it has (NAME0, NAME1, NAME2, RYNAME) and the others
;; are emptied, so the device's name is always what was typed. One ATTNED is
;; one step for U.

(setq kvd-name-tags '("NAME0" "NAME1" "NAME2" "RYNAME"))

;; The ATTRIBs that follow a block reference, as (tag . entity) in file order.
(defun kvd-attribs (device / e data found)
  (setq e (entnext device))
  (while (and e (= (cdr (assoc 0 (setq data (entget e)))) "ATTRIB"))
    (setq found (cons (cons (cdr (assoc 2 data)) e) found)
          e (entnext e)))
  (reverse found))

;; Sets the value of the device's attribute TAG, when it has one that differs.
(defun kvd-set-attrib (attribs tag text / found data)
  (if (setq found (assoc tag attribs))
    (progn
      (setq data (entget (cdr found)))
      (if (/= (cdr (assoc 1 data)) text)
        (entmod (subst (cons 1 text) (assoc 1 data) data))))))

;; The new value for each name tag (NAME0 NAME1 NAME2 RYNAME): the parts as
;; AttNed gave them when the device has a tag for every part that is not
;; empty, else the whole name in its first name tag; nil when it has none.
(defun kvd-new-names (attribs parts / fits whole first)
  (setq fits T whole (apply 'strcat parts))
  (foreach pair (mapcar 'cons (list "NAME0" "NAME1" "NAME2") parts)
    (if (and (/= (cdr pair) "") (not (assoc (car pair) attribs))) (setq fits nil)))
  (if fits
    (append parts (list ""))
    (progn
      (foreach tag kvd-name-tags
        (if (and (not first) (assoc tag attribs)) (setq first tag)))
      (if first
        (mapcar '(lambda (tag) (if (= tag first) whole "")) kvd-name-tags)))))

;; Writes one change (device old-name NAME0 NAME1 NAME2); T when written,
;; nil for a device without a name attribute to take it.
(defun kvd-rename (change / device attribs names)
  (setq device (car change)
        attribs (kvd-attribs device)
        names (kvd-new-names attribs (cddr change)))
  (if names
    (progn
      ;; RYNAME is written only when the whole name went there: the parts
      ;; never touch it.
      (foreach pair (mapcar 'cons kvd-name-tags names)
        (if (or (/= (car pair) "RYNAME") (/= (cdr pair) ""))
          (kvd-set-attrib attribs (car pair) (cdr pair))))
      (entupd device)
      T)))

(defun c:attned (/ changes written)
  (setq changes (sds_ATTNED) written 0)
  (if (listp changes)
    (foreach change changes
      (if (kvd-rename change)
        (setq written (1+ written))
        (princ (strcat "\nATTNED: 名前の属性がない機器です (" (cdr (assoc 5 (entget (car change)))) ")")))))
  (if (> written 0)
    (princ (strcat "\nATTNED: " (itoa written) " 台の機器名を書き換えました")))
  (princ))
