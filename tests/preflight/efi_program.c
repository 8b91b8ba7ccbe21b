// An EFI application: a PE image that Windows itself cannot start.
int efi_main(void *image, void *system_table)
{
    (void)image;
    (void)system_table;
    return 0;
}
