#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Objects/TypeRegistry.h"

// What a module's registration must have left in the type registry for one
// class: its persistent id, name, base and whether it is abstract (no factory
// that produces objects).
struct RegisteredClassExpectation
{
    int32_t persistentId;
    const char* className;
    const char* baseName;
    bool isAbstract;
};

inline void ExpectRegisteredClass(const RegisteredClassExpectation& c)
{
    SCOPED_TRACE(c.className);
    const TypeDescriptor* type = GetTypeRegistry()->FindByPersistentTypeID(c.persistentId);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->className, c.className);
    ASSERT_NE(type->base, nullptr);
    EXPECT_STREQ(type->base->className, c.baseName);
    EXPECT_EQ(type->isAbstract, c.isAbstract);
    EXPECT_EQ(type->factory == &ProduceNothing, c.isAbstract);
}
