/* A DOS .COM: one 64 KiB segment, loaded at offset 0x100 after the PSP. */
ENTRY(_start)
SECTIONS {
  . = 0x100;
  .text : { *(.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  /* The stack starts at the segment's top and grows down towards these. */
  ASSERT(__bss_end <= 0xF000, "code, data and buffers leave the stack less than 4 KiB of the segment")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.init_array*) *(.fini_array*) }
}
