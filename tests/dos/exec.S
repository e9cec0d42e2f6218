/* uint16_t dos_exec(const char* program, void* block): int 21h AX=4B00h,
   which may leave no register as it was, SS:SP included. Returns 0, or the
   DOS error number. */
  .code16gcc
  .text
  .globl dos_exec
dos_exec:
  pushl %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 20(%esp), %edx
  movl 24(%esp), %ebx
  movw %ss, %cs:saved_ss
  movl %esp, %cs:saved_esp
  movw $0x4b00, %ax
  int $0x21
  cli
  movw %cs:saved_ss, %ss
  movl %cs:saved_esp, %esp
  sti
  movw %cs, %cx
  movw %cx, %ds
  movw %cx, %es
  jc 1f
  xorl %eax, %eax
  jmp 2f
1:
  movzwl %ax, %eax
2:
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  retl
  .data
saved_ss: .word 0
saved_esp: .long 0
