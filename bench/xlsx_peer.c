/* The peer of bench/road_speed.sh's workbook figure: a bare C program that
 * writes the same 100,000 x 10 cells as bench_export_xlsx and
 * `orvalis-cli run --out FILE.xlsx` of the road report do, with
 * libxlsxwriter in constant-memory mode: a header row, five text columns
 * and five number columns formatted "#,###".
 *   bench_xlsx_peer OUT.xlsx [ROWS] */
#include <xlsxwriter.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_xlsx_peer OUT.xlsx [ROWS]\n");
        return 2;
    }
    const long rows = argc > 2 ? strtol(argv[2], NULL, 10) : 100000;
    lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
    lxw_workbook *book = workbook_new_opt(argv[1], &options);
    if (!book)
        return 1;
    lxw_worksheet *sheet = workbook_add_worksheet(book, NULL);
    lxw_format *number = workbook_add_format(book);
    format_set_num_format(number, "#,###");
    char text[64];
    for (int c = 0; c < 10; ++c) {
        snprintf(text, sizeof text, "列%d", c + 1);
        worksheet_write_string(sheet, 0, (lxw_col_t)c, text, NULL);
    }
    for (long i = 0; i < rows; ++i) {
        const lxw_row_t r = (lxw_row_t)(i + 1);
        for (int c = 0; c < 5; ++c) {
            snprintf(text, sizeof text, "品名%ld-%d", i % 977, c + 1);
            worksheet_write_string(sheet, r, (lxw_col_t)c, text, NULL);
        }
        for (int c = 5; c < 10; ++c)
            worksheet_write_number(sheet, r, (lxw_col_t)c, (double)i * (c + 1), number);
    }
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
