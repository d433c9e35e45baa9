// The interactive form (see form.h). The field tree is walked from /Fields
// through /Kids with a stack of its own, each object visited once, so a
// /Kids cycle or a tree a million nodes wide costs its size and no more.
#include "doc/form.h"

#include <cstdlib>

#include "base/grow.h"

namespace {

// Reads the items of an array value (direct or referred to) into list.
void read_items(val_reader *rd, const pdf_val &v, form_list *list)
{
    pdf_val array;
    if (!val_resolve(rd, v, &array) || array.kind != VALUE_ARRAY)
        return;
    int32_t cursor = 0;
    pdf_val item;
    while (val_array_next(rd, array, &cursor, &item)) {
        if (!array_grow(&list->items, list->count, &list->cap, 64))
            return;
        int32_t num = item.kind == VALUE_REF ? item.ref_num : -1;
        list->items[list->count++] = form_item{num, item.buf + item.start, item.end - item.start};
    }
}

// Marks every field and widget reachable from /Fields through /Kids.
void mark_tree(val_reader *rd, doc_form *form)
{
    const pdf_doc *doc = rd->doc;
    int32_t *stack = nullptr;
    int32_t depth = 0;
    int32_t cap = 0;
    auto push = [&](int32_t num) {
        if (num < 1 || num > doc->max_num || form->tree[num] != FORM_OTHER)
            return;
        form->tree[num] = FORM_VISITED;
        if (array_grow(&stack, depth, &cap, 64))
            stack[depth++] = num;
    };
    for (int32_t i = 0; i < form->fields.count; i++)
        push(form->fields.items[i].num);
    while (depth > 0) {
        int32_t num = stack[--depth];
        pdf_val dict;
        // Page-tree nodes are the page tree's: a field's /Kids never
        // takes them out of an output.
        bool tree_node = doc->tree_nodes && doc->tree_nodes[num] != NODE_OTHER;
        if (tree_node || !val_object(rd, num, &dict) || dict.kind != VALUE_DICT ||
            !form_is_field(rd, dict))
            continue;
        form->tree[num] = FORM_FIELD;
        pdf_val kids;
        if (!val_dict_lookup(rd, dict, "Kids", &kids) || kids.kind != VALUE_ARRAY)
            continue;
        int32_t cursor = 0;
        pdf_val kid;
        while (val_array_next(rd, kids, &cursor, &kid))
            if (kid.kind == VALUE_REF)
                push(kid.ref_num);
    }
    std::free(stack);
}

}  // namespace

bool form_is_field(val_reader *rd, const pdf_val &dict)
{
    pdf_val v;
    if (val_dict_get(rd, dict, "FT", &v) || val_dict_get(rd, dict, "T", &v) ||
        val_dict_get(rd, dict, "Kids", &v))
        return true;
    return val_dict_lookup(rd, dict, "Subtype", &v) && val_is_name(v, "Widget");
}

void form_read(const pdf_doc *doc, doc_form *form)
{
    *form = doc_form{};
    form->acroform_num = -1;
    if (doc->catalog_idx < 0 || doc->catalog_idx >= doc->objs.count)
        return;
    val_reader rd = val_reader_begin(doc);
    pdf_val catalog;
    pdf_val v;
    if (!val_object(&rd, doc->objs.items[doc->catalog_idx].num, &catalog) ||
        !val_dict_get(&rd, catalog, "AcroForm", &v) || !val_resolve(&rd, v, &form->acroform) ||
        form->acroform.kind != VALUE_DICT)
        return;
    form->tree = static_cast<unsigned char *>(std::calloc(static_cast<size_t>(doc->max_num) + 1, 1));
    if (!form->tree)
        return;
    form->tree_size = doc->max_num + 1;
    form->present = 1;
    if (v.kind == VALUE_REF)
        form->acroform_num = v.ref_num;
    const char *const keys[] = {"Fields", "CO"};
    pdf_val items[2];
    val_dict_pick(&rd, form->acroform, keys, 2, items);
    read_items(&rd, items[0], &form->fields);
    read_items(&rd, items[1], &form->co);
    mark_tree(&rd, form);
    form->work = val_reader_begin(doc).allowance - rd.allowance;
}

void form_free(doc_form *form)
{
    std::free(form->fields.items);
    std::free(form->co.items);
    std::free(form->tree);
    *form = doc_form{};
}
