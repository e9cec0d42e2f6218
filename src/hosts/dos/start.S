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

