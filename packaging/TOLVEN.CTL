; TOLVEN.CTL - the control file of the tolven last-callers door.
; It lies beside the door's program file. Lines that begin with ; are comments;
; an empty line is a value, not a comment.
; 1. The board's user file, as a full DOS path (drive Z: is the Linux root):
Z:\srv\bbs\USERS.BBS
; 2. A caller left out of the list, the counts and the online time (letter case counts):
Sysop Name
; 3. H shows handles, anything else real names:
H
; 4.-7. Colours 0-15: text, values and keys, lines, labels:
3
11
9
14
;_ Then up to 19 labels for security levels, label_level (8 characters are shown):
Visitor_10
Member_50
Regular_100
CoSysop_200
Sysop_255
