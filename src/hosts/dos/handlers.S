/* Ctrl-Break (int 1Bh) and DOS's Ctrl-C (int 23h): set the mark that the
   console looks at after its next write or key read, and carry on. */
  .code16
  .text
  .globl break_handler
break_handler:
  movb $1, %cs:g_break_mark
  iret

/* Critical errors (int 24h): remember DOS's device error code and answer
   "fail", so that the call fails and nobody is asked Abort, Retry, Fail. */
  .globl critical_handler
critical_handler:
  movw %di, %cs:g_critical_code
  movb $1, %cs:g_critical_seen
  movb $3, %al
  iret
