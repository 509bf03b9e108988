/* The peer of mime_bench: the same files parsed with GMime 3.2 from memory streams, the
 * same measures, the same output. Run by hand through bench/run-mime-bench.sh.
 *
 *   gmime_bench DIRECTORY
 *
 * parse-only: g_mime_parser_construct_message over a memory stream of the file.
 * parse-and-decode: the same, then every leaf part's content written to a null stream
 * (transfer-decoded), text parts through a charset filter to UTF-8, and the decoded
 * Subject and From. */
#include <gmime/gmime.h>

#include <dirent.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long long sink;

static GMimeMessage *parse(GByteArray *file)
{
    GMimeStream *stream = g_mime_stream_mem_new_with_byte_array(file);
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), FALSE);
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
    g_object_unref(parser);
    g_object_unref(stream);
    return message;
}

static void parse_only(GByteArray *file)
{
    GMimeMessage *message = parse(file);
    if (message) {
        sink += g_mime_message_get_mime_part(message) != NULL;
        g_object_unref(message);
    }
}

static void decode_part(GMimeObject *parent, GMimeObject *object, gpointer data)
{
    (void)parent;
    (void)data;
    if (!GMIME_IS_PART(object))
        return;
    GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(object));
    if (!content)
        return;
    GMimeStream *null_stream = g_mime_stream_null_new();
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (g_mime_content_type_is_type(type, "text", "*")) {
        const char *charset = g_mime_content_type_get_parameter(type, "charset");
        GMimeStream *filtered = g_mime_stream_filter_new(null_stream);
        GMimeFilter *filter = g_mime_filter_charset_new(charset ? charset : "iso-8859-1", "utf-8");
        if (filter) {
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), filter);
            g_object_unref(filter);
        }
        sink += g_mime_data_wrapper_write_to_stream(content, filtered);
        g_mime_stream_flush(filtered);
        g_object_unref(filtered);
    } else {
        sink += g_mime_data_wrapper_write_to_stream(content, null_stream);
    }
    g_object_unref(null_stream);
}

static void parse_and_decode(GByteArray *file)
{
    GMimeMessage *message = parse(file);
    if (!message)
        return;
    g_mime_message_foreach(message, decode_part, NULL);
    const char *subject = g_mime_message_get_subject(message);
    if (subject)
        sink += (long long)strlen(subject);
    InternetAddressList *from = g_mime_message_get_from(message);
    if (from) {
        char *text = internet_address_list_to_string(from, NULL, FALSE);
        if (text) {
            sink += (long long)strlen(text);
            g_free(text);
        }
    }
    g_object_unref(message);
}

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static double best_rate(GByteArray **files, size_t count, long long bytes, void (*run)(GByteArray *))
{
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        const double start = now();
        for (size_t i = 0; i < count; ++i)
            run(files[i]);
        const double elapsed = now() - start;
        if (best == 0 || elapsed < best)
            best = elapsed;
    }
    return (double)bytes / 1e6 / best;
}

static int by_name(const void *a, const void *b)
{
    return strcmp(*(char *const *)a, *(char *const *)b);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: gmime_bench DIRECTORY\n");
        return 2;
    }
    DIR *dir = opendir(argv[1]);
    if (!dir) {
        fprintf(stderr, "gmime_bench: cannot open %s\n", argv[1]);
        return 2;
    }
    size_t count = 0, capacity = 1024;
    char **names = malloc(capacity * sizeof *names);
    struct dirent *entry;
    while ((entry = readdir(dir))) {
        const size_t length = strlen(entry->d_name);
        if (length < 4 || strcmp(entry->d_name + length - 4, ".eml") != 0)
            continue;
        if (count == capacity)
            names = realloc(names, (capacity *= 2) * sizeof *names);
        names[count++] = g_build_filename(argv[1], entry->d_name, NULL);
    }
    closedir(dir);
    if (count == 0) {
        fprintf(stderr, "gmime_bench: no .eml files in %s\n", argv[1]);
        return 2;
    }
    qsort(names, count, sizeof *names, by_name);

    g_mime_init();
    /* glibc unloads a gconv module when its last descriptor closes, so each header in an
     * 8-bit charset would dlopen and dlclose it again; descriptors held for the run keep
     * the modules of the corpus's charsets loaded, and the peer is timed, not the loader. */
    static const char *const charsets[] = {"ISO-8859-1", "ISO-8859-15", "UTF-8"};
    for (size_t i = 0; i < sizeof charsets / sizeof *charsets; ++i) {
        iconv_open("UTF-8", charsets[i]);
        iconv_open(charsets[i], "UTF-8");
    }
    GByteArray **files = malloc(count * sizeof *files);
    long long bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        gchar *data = NULL;
        gsize length = 0;
        if (!g_file_get_contents(names[i], &data, &length, NULL)) {
            fprintf(stderr, "gmime_bench: cannot read %s\n", names[i]);
            return 2;
        }
        files[i] = g_byte_array_new_take((guint8 *)data, length);
        bytes += (long long)length;
        g_free(names[i]);
    }
    free(names);

    printf("files %zu bytes %lld\n", count, bytes);
    printf("parse-only %.1f\n", best_rate(files, count, bytes, parse_only));
    printf("parse-and-decode %.1f\n", best_rate(files, count, bytes, parse_and_decode));
    for (size_t i = 0; i < count; ++i)
        g_byte_array_unref(files[i]);
    free(files);
    g_mime_shutdown();
    return sink == 0;
}
