@ The routine that gives a PocketStation a new serial number, in 32-bit ARM
@ code (ARMv4T). The PC places it in PocketStation RAM from 0x600: the new
@ serial word at 0x600 (filled in by the PC), the entry point at 0x604, the
@ code and its constants up to 0x6FF at most. The PC writes 0x604 to the
@ entry pointer at 0x104 and asks the PocketStation to run it; the routine
@ returns to its caller with BX LR and keeps to r0-r3 and r12, which a
@ caller does not expect to find unchanged.
@
@ Flash programming of the ID sector, where the serial word lives:
@   control register (I/O 0x06000010) = 0x41: writing on, ID sector chosen
@   unlock: 0xFFAA at 0x080055AA, 0xFF55 at 0x08002A54, 0xFFA0 at 0x080055AA
@   the serial word's two halves at 0x08000000 and 0x08000002, and the trim
@   value W (low 6 bits of I/O 0x06000308) at 0x08000008, which the ID
@   sector keeps beside the serial word
@   a delay of 1024 passes, then wait for the ready bit (4) of the control
@   register, and write 0 to it to end programming.

        .syntax unified
        .arm
        .text

serial_word:                            @ 0x600
        .word   0

serial_entry:                           @ 0x604
        ldr     r0, serial_word         @ the new serial word
        ldr     r1, =0x06000000         @ I/O registers
        ldr     r2, [r1, #0x308]
        and     r2, r2, #0x3F           @ W, the trim value
        mov     r3, #0x41
        str     r3, [r1, #0x10]         @ ID sector, writing on

        ldr     r3, =0x080055AA         @ unlock sequence
        ldr     r12, =0xFFAA
        strh    r12, [r3]
        ldr     r3, =0x08002A54
        ldr     r12, =0xFF55
        strh    r12, [r3]
        ldr     r3, =0x080055AA
        ldr     r12, =0xFFA0
        strh    r12, [r3]

        mov     r3, #0x08000000         @ the ID sector's first words
        strh    r0, [r3]                @ serial word, low half
        mov     r0, r0, lsr #16
        strh    r0, [r3, #2]            @ serial word, high half
        strh    r2, [r3, #8]            @ W

        mov     r0, #0x400              @ let programming settle
1:      subs    r0, r0, #1
        bne     1b

2:      ldr     r0, [r1, #0x10]         @ wait until ready
        tst     r0, #4
        beq     2b
        mov     r0, #0
        str     r0, [r1, #0x10]         @ programming over
        bx      lr

        .ltorg

@ The build checks that the routine, constants included, ends by 0x6FF
@ (embed_routine.cmake).
