/* Start-up of a .COM program: the code runs in real mode with CS = DS = ES =
   SS; clang's -m16 code uses 32-bit registers, so the upper halves of ESP
   and the other registers are cleared first. BSS is zeroed, then dos_main
   runs and its value is the exit status. */
  .code16gcc
  .section .start, "ax"
  .globl _start
_start:
  cld
  movzwl %sp, %esp
  movl $__bss_start, %edi
  movl $__bss_end, %ecx
  subl %edi, %ecx
  xorl %eax, %eax
  rep stosb
  calll dos_main
  movb $0x4c, %ah
  int $0x21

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
