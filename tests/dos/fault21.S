/* The resident part of FAULT21: int 21h calls counted by function (AH); on
   the chosen one the critical-error handler (int 24h) is raised with the
   chosen device code, as DOS raises it for a failing disk, and on another
   the Ctrl-C handler (int 23h). Everything else goes on to DOS. */
  .code16
  .text
  .globl ft_int21
ft_int21:
  cmpw $0, %cs:ft_crit_left
  je 1f
  cmpb %cs:ft_crit_func, %ah
  jne 1f
  decw %cs:ft_crit_left
  jnz 1f
  pushaw
  pushw %ds
  pushw %es
  movw %cs:ft_crit_code, %di
  movw $0x3F02, %ax             /* AH: a disk, writing data, fail/retry/ignore allowed; AL: drive C */
  int $0x24
  movb %al, %cs:ft_answer
  popw %es
  popw %ds
  popaw
  cmpb $3, %cs:ft_answer        /* "fail": the call fails with 83 */
  jne 1f
  movw $0x53, %ax
  sti
  stc
  lret $2
1:
  cmpw $0, %cs:ft_break_left
  je 2f
  cmpb %cs:ft_break_func, %ah
  jne 2f
  decw %cs:ft_break_left
  jnz 2f
  int $0x23                     /* Ctrl-C noticed by DOS; the call then goes on */
2:
  ljmp *%cs:ft_old21
