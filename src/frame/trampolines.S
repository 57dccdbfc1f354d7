/* Export trampolines and their slot table, generated from the export list.
 * Each exported name is two instructions: load the address of its own slot
 * into r11 (a scratch register that carries no argument) and jump through it.
 * The slots hold the addresses of the q5_ implementations; they live in
 * .data.rel.ro, which the loader makes read-only once it has relocated them. */

#define VOK_EXPORT(name, ret, args) VOK_TRAMPOLINE name
        .macro VOK_TRAMPOLINE name
        .globl \name
        .type \name, @function
        .p2align 3
\name:
        .cfi_startproc
        leaq \name\()_arraddr(%rip), %r11
        jmpq *(%r11)
        .cfi_endproc
        .size \name, . - \name
        .endm

        .text
#include "vokcc_exports.inc"
#undef VOK_EXPORT

#define VOK_EXPORT(name, ret, args) VOK_SLOT name
        .macro VOK_SLOT name
        .type \name\()_arraddr, @object
        .size \name\()_arraddr, 8
\name\()_arraddr:
        .quad q5_\name
        .endm

        .section .data.rel.ro.vok_slots, "aw"
        .p2align 3
#include "vokcc_exports.inc"
#undef VOK_EXPORT

        .section .note.GNU-stack, "", @progbits
