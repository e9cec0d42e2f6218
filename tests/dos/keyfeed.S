/* The resident keyboard of KEYFEED: int 16h functions 00h/10h (read) and
   01h/11h (look) answered from kf_keys, everything else passed on. */
  .code16
  .text
  .globl kf_int16
kf_int16:
  cmpb $0x00, %ah
  je 1f
  cmpb $0x10, %ah
  je 1f
  cmpb $0x01, %ah
  je 2f
  cmpb $0x11, %ah
  je 2f
  ljmp *%cs:kf_old16
1:                              /* read a key */
  pushw %si
  movw %cs:kf_pos, %si
  cmpw %cs:kf_count, %si
  jae 3f
  shlw $1, %si
  movw %cs:kf_keys(%si), %ax
  incw %cs:kf_pos
  popw %si
  cmpw $0xffff, %ax
  jne 4f
  int $0x1b                     /* Ctrl-Break, as the BIOS does it */
  xorw %ax, %ax
4:
  iret
2:                              /* is a key waiting? */
  pushw %si
  movw %cs:kf_pos, %si
  cmpw %cs:kf_count, %si
  jae 3f
  shlw $1, %si
  movw %cs:kf_keys(%si), %ax
  popw %si
  cmpw $0xffff, %ax
  jne 5f
  xorw %ax, %ax
5:
  pushw %bx
  movw $1, %bx
  orw %bx, %bx                  /* ZF clear: a key is waiting */
  popw %bx
  lret $2
3:
  popw %si
  ljmp *%cs:kf_old16

  .globl kf_int1c
kf_int1c:
  cmpw $0, %cs:kf_ticks
  je 6f
  decw %cs:kf_ticks
  jnz 6f
  int $0x1b
6:
  ljmp *%cs:kf_old1c
