/*
 * Hands the key back unchanged as the text, without any lookup.
 */
#include "appcode/utils/trans_text.h"

QString trans_text(const QString &key)
{
    return key;
}
