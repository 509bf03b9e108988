/* The peer of mime_bench: the same measures with GMime 3.2, the same output. Run by hand
 * through bench/run-mime-bench.sh, in turn with mime_bench.
 *
 *   gmime_bench MEASURE PATH
 *
 * memory DIRECTORY: g_mime_parser_construct_message over a memory stream of each .eml
 *   file (all loaded first), then every leaf's content written to a null stream
 *   (transfer-decoded; text leaves through a charset filter to UTF-8) and the decoded
 *   Subject, From, To, Cc, Date and Message-ID.
 * mbox FILE: the same work for each message of an mbox parser over a file stream.
 * former DIRECTORY: the measure printed before: from memory, leaves decoded, Subject and
 *   From only.
 *
 * Prints "<measure> <MB/s of processor time> <MB/s of wall time> <messages>". */
#include <gmime/gmime.h>

#include <dirent.h>
#include <fcntl.h>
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

static void add_addresses(InternetAddressList *list)
{
    if (!list)
        return;
    char *text = internet_address_list_to_string(list, NULL, FALSE);
    if (text) {
        sink += (long long)strlen(text);
        g_free(text);
    }
}

static void add_text(const char *text)
{
    if (text)
        sink += (long long)strlen(text);
}

static void decode_message(GMimeMessage *message, int all_headers)
{
    g_mime_message_foreach(message, decode_part, NULL);
    add_text(g_mime_message_get_subject(message));
    add_addresses(g_mime_message_get_from(message));
    if (!all_headers)
        return;
    add_addresses(g_mime_message_get_to(message));
    add_addresses(g_mime_message_get_cc(message));
    add_text(g_mime_message_get_message_id(message));
    sink += g_mime_message_get_date(message) != NULL;
}

static void parse_and_decode(GByteArray *file)
{
    GMimeMessage *message = parse(file);
    if (!message)
        return;
    decode_message(message, 1);
    g_object_unref(message);
}

static void former_parse_and_decode(GByteArray *file)
{
    GMimeMessage *message = parse(file);
    if (!message)
        return;
    decode_message(message, 0);
    g_object_unref(message);
}

static double now(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static int by_name(const void *a, const void *b)
{
    return strcmp(*(char *const *)a, *(char *const *)b);
}

static void report(const char *measure, long long bytes, double processor, double wall, long long messages)
{
    printf("%s %.1f %.1f %lld\n", measure, (double)bytes / 1e6 / processor, (double)bytes / 1e6 / wall, messages);
}

static int run_mbox(const char *path)
{
    FILE *probe = fopen(path, "rb");
    if (!probe) {
        fprintf(stderr, "gmime_bench: cannot open %s\n", path);
        return 2;
    }
    fseek(probe, 0, SEEK_END);
    const long long bytes = ftell(probe);
    fclose(probe);
    long long messages = 0;
    const double start_processor = now(CLOCK_PROCESS_CPUTIME_ID), start_wall = now(CLOCK_MONOTONIC);
    GMimeStream *stream = g_mime_stream_fs_open(path, O_RDONLY, 0, NULL);
    if (!stream) {
        fprintf(stderr, "gmime_bench: cannot open %s\n", path);
        return 2;
    }
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
    while (!g_mime_parser_eos(parser)) {
        GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
        if (!message)
            break;
        ++messages;
        decode_message(message, 1);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    report("mbox", bytes, now(CLOCK_PROCESS_CPUTIME_ID) - start_processor, now(CLOCK_MONOTONIC) - start_wall,
           messages);
    return 0;
}

static int run_memory(const char *path, const char *measure, void (*run)(GByteArray *))
{
    DIR *dir = opendir(path);
    if (!dir) {
        fprintf(stderr, "gmime_bench: cannot open %s\n", path);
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
        names[count++] = g_build_filename(path, entry->d_name, NULL);
    }
    closedir(dir);
    if (count == 0) {
        fprintf(stderr, "gmime_bench: no .eml files in %s\n", path);
        return 2;
    }
    qsort(names, count, sizeof *names, by_name);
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
    const double start_processor = now(CLOCK_PROCESS_CPUTIME_ID), start_wall = now(CLOCK_MONOTONIC);
    for (size_t i = 0; i < count; ++i)
        run(files[i]);
    report(measure, bytes, now(CLOCK_PROCESS_CPUTIME_ID) - start_processor, now(CLOCK_MONOTONIC) - start_wall,
           (long long)count);
    for (size_t i = 0; i < count; ++i)
        g_byte_array_unref(files[i]);
    free(files);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: gmime_bench memory|mbox|former PATH\n");
        return 2;
    }
    g_mime_init();
    /* glibc unloads a gconv module when its last descriptor closes, so each header in an
     * 8-bit charset would dlopen and dlclose it again; descriptors held for the run keep
     * the modules of the corpus's charsets loaded, and the peer is timed, not the loader. */
    static const char *const charsets[] = {"ISO-8859-1", "ISO-8859-15", "UTF-8"};
    for (size_t i = 0; i < sizeof charsets / sizeof *charsets; ++i) {
        iconv_open("UTF-8", charsets[i]);
        iconv_open(charsets[i], "UTF-8");
    }
    int result;
    if (strcmp(argv[1], "memory") == 0)
        result = run_memory(argv[2], "memory", parse_and_decode);
    else if (strcmp(argv[1], "former") == 0)
        result = run_memory(argv[2], "former", former_parse_and_decode);
    else if (strcmp(argv[1], "mbox") == 0)
        result = run_mbox(argv[2]);
    else {
        fprintf(stderr, "gmime_bench: unknown measure %s\n", argv[1]);
        result = 2;
    }
    g_mime_shutdown();
    return result != 0 ? result : sink == 0;
}
